#!/usr/bin/env bash
# Downloads Debian's freeglut source package into $1 through a private apt
# configuration: deb-src lines for the suites the system already uses, with lists
# and cache of its own, so the system's apt setup is left as it is.
set -euo pipefail
dest=$(realpath -m "$1")
apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"

# The system's deb822 stanzas and one-line entries, each turned into its deb-src twin.
sources="$apt_dir/sources.list.d/deb-src.sources"
: >"$sources"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$file" >>"$sources"
  echo >>"$sources"
done
list="$apt_dir/sources.list"
: >"$list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$file" ] || continue
  sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$list"
done

apt_options=(
  -o "Dir::Etc::SourceList=$list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::status=/var/lib/dpkg/status"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1 ||
  { cat "$apt_dir/update.log" >&2; exit 1; }
cd "$dest"
apt-get "${apt_options[@]}" source --download-only -q freeglut >"$apt_dir/source.log" 2>&1 ||
  { cat "$apt_dir/source.log" >&2; exit 1; }
