"""The application manifest inside the built tumble.exe, read back from its resources:
one manifest, resource 1 of type 24 as Windows looks for it, well-formed XML that asks
for per-monitor DPI awareness (v2, then v1, then the older dpiAware), the UTF-8 code
page, Windows 7 to 11 and the user's own rights."""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(__file__))
from pe_resources import RT_MANIFEST, resources  # noqa: E402

PROGRAM = os.environ.get("TUMBLE_PROGRAM", "tumble.exe")
ASM_V1, ASM_V3 = "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS = {
    "dpiAware": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "dpiAwareness": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    "activeCodePage": "http://schemas.microsoft.com/SMI/2019/WindowsSettings",
}
WINDOWS_7_TO_11 = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


class ManifestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        found = resources(PROGRAM)
        cls.manifests = {name: data for (kind, name), data in found.items() if kind == RT_MANIFEST}
        cls.text = cls.manifests[1][0] if 1 in cls.manifests else b""

    def setUp(self):
        self.assertEqual(list(self.manifests), [1], "one manifest, as resource 1")
        self.assertEqual(len(self.manifests[1]), 1, "in one language")
        self.root = ElementTree.fromstring(self.text)

    def test_is_an_assembly_in_utf8(self):
        self.assertTrue(self.text.startswith(b'<?xml version="1.0" encoding="UTF-8"'), self.text[:60])
        self.assertEqual(self.root.tag, f"{{{ASM_V1}}}assembly")
        self.assertEqual(self.root.get("manifestVersion"), "1.0")

    def setting(self, name):
        path = f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings/{{{SETTINGS[name]}}}{name}"
        found = self.root.findall(path)
        self.assertEqual(len(found), 1, f"{name}: {found}")
        return found[0].text.strip()

    def test_per_monitor_dpi_awareness_with_the_older_fallback(self):
        self.assertEqual([word.strip() for word in self.setting("dpiAwareness").split(",")],
                         ["PerMonitorV2", "PerMonitor"])
        self.assertEqual(self.setting("dpiAware").lower(), "true/pm")

    def test_utf8_code_page(self):
        self.assertEqual(self.setting("activeCodePage"), "UTF-8")

    def test_supported_windows_7_to_11(self):
        path = f"{{{COMPATIBILITY}}}compatibility/{{{COMPATIBILITY}}}application/{{{COMPATIBILITY}}}supportedOS"
        ids = [element.get("Id").lower() for element in self.root.findall(path)]
        self.assertEqual(sorted(ids), sorted(WINDOWS_7_TO_11))

    def test_runs_as_invoker(self):
        path = "/".join(f"{{{ASM_V3}}}{tag}" for tag in
                        ("trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"))
        levels = self.root.findall(path)
        self.assertEqual([(level.get("level"), level.get("uiAccess")) for level in levels],
                         [("asInvoker", "false")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
