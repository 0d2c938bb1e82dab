"""Bundles as a device installs them, written apart from the engine with Python's plistlib: Info.plist
(XML or binary) and embedded.mobileprovision, a property list inside a signed envelope of other bytes.

  bundle_writer.py <folder>    writes one bundle folder per case below
"""
import os
import plistlib
import sys

# Bytes of the kind a signature envelope holds around the list: not text, some not Latin-1 letters.
ENVELOPE_HEAD = b"0\x82\x0b\xa0\x06\t*\x86H\x86\xf7\r\x01\x07\x02\xa0\x82\x0b\x910\x82\x0b\x8d\x02\x01\x011"
ENVELOPE_TAIL = b"\xa0\x82\x07\xfe0\x82\x04\x90\xff\x00tail"

DEVICE = "00008030-001A2B3C4D5E6F70"

# name: (Info.plist entries, its form, the profile's entries or None, how the profile is wrapped)
CASES = {
    "no-profile": ({"CFBundleIdentifier": "com.orvex.a", "CFBundleVersion": "42", "CFBundleShortVersionString": "1.4"},
                   plistlib.FMT_XML, None, "envelope"),
    "short-version-only": ({"CFBundleIdentifier": "com.orvex.b", "CFBundleShortVersionString": "2.0"},
                           plistlib.FMT_BINARY, {}, "envelope"),
    "distribution": ({"CFBundleVersion": "7"}, plistlib.FMT_XML, {"Name": "store", "TeamName": "Orvex"}, "envelope"),
    "development": ({}, plistlib.FMT_XML,
                    {"ProvisionedDevices": [DEVICE], "Entitlements": {"get-task-allow": True}}, "envelope"),
    "ad-hoc": ({}, plistlib.FMT_XML,
               {"ProvisionedDevices": [DEVICE], "Entitlements": {"get-task-allow": False}}, "envelope"),
    "enterprise": ({}, plistlib.FMT_XML, {"ProvisionsAllDevices": True, "ProvisionedDevices": [DEVICE]}, "envelope"),
    "no-devices-listed": ({}, plistlib.FMT_XML,
                          {"ProvisionedDevices": [], "Entitlements": {"get-task-allow": True}}, "envelope"),
    "list-without-envelope": ({}, plistlib.FMT_XML, {"ProvisionsAllDevices": True}, "bare"),
    "list-cut-before-its-end": ({}, plistlib.FMT_XML, {"ProvisionsAllDevices": True}, "cut"),
    "damaged-list": ({}, plistlib.FMT_XML, {"ProvisionsAllDevices": True}, "damaged"),
}


def profile_bytes(entries, wrapping):
    text = plistlib.dumps(entries, fmt=plistlib.FMT_XML)
    if wrapping == "bare":
        return text[text.index(b"<plist"):]
    if wrapping == "cut":
        return ENVELOPE_HEAD + text[:text.index(b"</plist>")]
    if wrapping == "damaged":
        return ENVELOPE_HEAD + text.replace(b"<true/>", b"<true>") + ENVELOPE_TAIL
    return ENVELOPE_HEAD + text + ENVELOPE_TAIL


def main():
    root = sys.argv[1]
    for name, (info, form, profile, wrapping) in CASES.items():
        folder = os.path.join(root, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "Info.plist"), "wb") as f:
            plistlib.dump(info, f, fmt=form)
        if profile is not None:
            with open(os.path.join(folder, "embedded.mobileprovision"), "wb") as f:
                f.write(profile_bytes(profile, wrapping))
    return 0


if __name__ == "__main__":
    sys.exit(main())
