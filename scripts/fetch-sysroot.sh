#!/usr/bin/env bash
# scripts/fetch-sysroot.sh ARCH DIR: fills DIR with Debian's ARCH packages (arm64, i386)
# named in ARM64_SYSROOT_PACKAGES or I386_SYSROOT_PACKAGES and everything they depend on,
# unpacked: the sysroot a cross build compiles against and its programs run from. A
# private apt setup (lists, cache, an empty dpkg status and ARCH as the only
# architecture) fetches them, so the system's own apt and dpkg are left as they are.
# Beside the tree, $1.dpkg is a dpkg database of what was unpacked, by the paths the
# build machine sees, for dpkg-shlibdeps to find the libraries' packages in.
# A tree made from the same list is kept: a second run returns at once.
set -euo pipefail
arch=$1
sysroot=$(realpath -m "$2")
cd "$(dirname "$0")/.."
source scripts/packages.sh
list_name=${arch^^}_SYSROOT_PACKAGES[@]
wanted_packages=("${!list_name}")

apt_dir=$sysroot.apt
admin_dir=$sysroot.dpkg
stamp=$sysroot/.packages
wanted="${wanted_packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi
rm -rf "$sysroot" "$admin_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" \
  "$apt_dir/debs"
: >"$apt_dir/status"

# The suites the system already uses: its deb822 stanzas and one-line entries, binary
# ones only. A source the system limits to other architectures offers no ARCH packages,
# and stays as it is.
sources=$apt_dir/sources.list.d/system.sources
: >"$sources"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] || continue
  awk '/^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) print "Types: deb"; else print; next }
       { print } END { print "" }' "$file" >>"$sources"
done
list=$apt_dir/sources.list
: >"$list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$file" ] || continue
  grep -E '^[[:space:]]*deb[[:space:]]' "$file" >>"$list" || true
done

apt_options=(
  -o "Dir::Etc::SourceList=$list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::State::status=$apt_dir/status"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Architecture=$arch"
  -o "APT::Architectures=$arch"
  -o "APT::Install-Recommends=false"
  -o "APT::Sandbox::User=root"
)
quietly() {  # log command...
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "failed: $*" >&2; exit 1; }
}
quietly "$apt_dir/update.log" apt-get "${apt_options[@]}" update -q
# What installing the packages on an empty ARCH system would bring, as apt resolves it.
quietly "$apt_dir/resolve.log" apt-get "${apt_options[@]}" install -s -q "${wanted_packages[@]}"
mapfile -t packages < <(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$apt_dir/resolve.log")
[ ${#packages[@]} -gt 0 ] || { cat "$apt_dir/resolve.log" >&2; exit 1; }
# Downloads go to the current directory; kept there, a package fetched once is not
# fetched again when the list changes.
(cd "$apt_dir/debs" && quietly "$apt_dir/download.log" apt-get "${apt_options[@]}" download -q "${packages[@]}")

# Unpacked, and recorded as dpkg would: a status entry and the file list per package,
# with its symbols and shlibs files.
mkdir -p "$sysroot" "$admin_dir/info" "$admin_dir/updates"
shopt -s nullglob
: >"$admin_dir/status"
# Info files named by package and architecture, as dpkg names them for Multi-Arch: same.
echo 1 >"$admin_dir/info/format"
for package in "${packages[@]}"; do
  debs=("$apt_dir/debs/${package}"_*_{"$arch",all}.deb)
  deb=${debs[0]:-}
  [ -n "$deb" ] || { echo "no download for $package" >&2; exit 1; }
  dpkg-deb -x "$deb" "$sysroot"
  name=$(dpkg-deb -f "$deb" Package)
  if [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ]; then
    name=$name:$(dpkg-deb -f "$deb" Architecture)
  fi
  { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >>"$admin_dir/status"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./||' -e 's|/$||' -e '/^$/d' |
    sed "s|^|$sysroot/|" >"$admin_dir/info/$name.list"
  control=$(mktemp -d)
  dpkg-deb -e "$deb" "$control"
  for part in symbols shlibs; do
    if [ -f "$control/$part" ]; then cp "$control/$part" "$admin_dir/info/$name.$part"; fi
  done
  rm -rf "$control"
done

# Links to absolute paths would leave the sysroot for the build machine's own files.
find "$sysroot" -type l -lname '/*' -print0 |
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done

echo "$wanted" >"$stamp"
echo "sysroot: ${#packages[@]} packages in $sysroot"
