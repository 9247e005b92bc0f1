#!/usr/bin/env bash
# Starts the game in a window on a virtual X display for a few frames, takes a screenshot of the window's
# picture and checks that it shows the clear colour of the first scene's camera (the renderer's default
# background colour when that scene has no camera yet).
# With the render test binary as third argument it also runs the window tests (events, closing, resolution,
# screen sleep) on the virtual display.
# Usage: xvfb-window-check.sh <wrecklund binary> <scratch folder> [render_tests binary]. Exit 77 = skipped.
set -euo pipefail
game=${1:?game binary}
work=${2:?scratch folder}
tests=${3:-}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed"
  exit 77
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "SKIP: python3 is needed to read the screenshot"
  exit 77
fi

mkdir -p "$work"
shot="$work/xvfb-window.png"
rm -f "$shot"
data="$work/xvfb-data"
mkdir -p "$data"
export XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data"

set +e
timeout 90 xvfb-run -a -s "-screen 0 800x600x24" "$game" --frames 30 --screenshot "$shot" \
  >"$work/xvfb-window.log" 2>&1
status=$?
set -e
if [ ! -s "$shot" ]; then
  echo "FAIL: no screenshot (exit status $status); log:"
  cat "$work/xvfb-window.log"
  exit 1
fi
if grep -q "rendering off-screen\|nothing is drawn" "$work/xvfb-window.log"; then
  echo "FAIL: the game did not open a window under Xvfb; log:"
  cat "$work/xvfb-window.log"
  exit 1
fi

python3 - "$shot" "$root" <<'PY'
import json, os, struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w, h, depth, ctype = 8, b"", 0, 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    assert depth == 8 and ctype in (2, 6), "8-bit RGB(A) expected"
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line); prev = line
    return w, h, bpp, rows

def first_scene_clear_colour(root):
    res = os.path.join(root, "assets", "resources")
    try:
        build = json.load(open(os.path.join(res, "BuildSettings.json")))
    except (OSError, ValueError):
        return None, "no build list"
    scenes = build.get("scenes") if isinstance(build, dict) else build
    if not scenes:
        return None, "empty build list"
    first = scenes[0] if isinstance(scenes[0], str) else scenes[0].get("path") or scenes[0].get("name")
    candidates = [os.path.join(res, first + ".json"), os.path.join(res, "Scenes", first + ".json"),
                  os.path.join(res, first)]
    doc = None
    for c in candidates:
        if os.path.isfile(c):
            doc = json.load(open(c)); break
    if doc is None:
        return None, "scene file of %s not found" % first
    found = []
    def walk(node):
        if isinstance(node, dict):
            kind = node.get("type") or node.get("$type") or node.get("component")
            if kind in ("Camera", "engine::Camera") and "backgroundColor" in node.get("fields", node):
                fields = node.get("fields", node)
                enabled = fields.get("enabled", True)
                if enabled is not False and not fields.get("targetTexture"):
                    found.append((fields.get("depth", 0), fields["backgroundColor"]))
            for v in node.values(): walk(v)
        elif isinstance(node, list):
            for v in node: walk(v)
    walk(doc)
    if not found:
        return None, "scene %s has no camera" % first
    # The camera drawn last covers the others.
    colour = sorted(found, key=lambda f: f[0])[-1][1]
    if isinstance(colour, dict):
        colour = [colour.get(k, 0) for k in ("r", "g", "b")]
    return [round(float(c) * 255) for c in colour[:3]], "camera of scene %s" % first

w, h, bpp, rows = read_png(sys.argv[1])
expected, why = first_scene_clear_colour(sys.argv[2])
if expected is None:
    # The renderer's default background (Camera::kDefaultBackground).
    expected, why = [49, 77, 121], "default background (%s)" % why
# A pixel near a corner: the scene's own objects are unlikely there.
px = rows[2][2 * bpp:2 * bpp + 3]
got = list(px)
print("screenshot %dx%d, pixel %s, expected %s from the %s" % (w, h, got, expected, why))
if any(abs(a - b) > 2 for a, b in zip(got, expected)):
    print("FAIL: the window does not show the expected clear colour")
    sys.exit(1)
print("OK")
PY

if [ -n "$tests" ]; then
  if ! timeout 90 xvfb-run -a -s "-screen 0 800x600x24" "$tests" --gtest_filter='WindowTest.*' >"$work/xvfb-window-tests.log" 2>&1; then
    echo "FAIL: window tests on the virtual display; log:"
    cat "$work/xvfb-window-tests.log"
    exit 1
  fi
  if grep -q "SKIPPED \]" "$work/xvfb-window-tests.log"; then
    echo "FAIL: window tests were skipped on the virtual display; log:"
    cat "$work/xvfb-window-tests.log"
    exit 1
  fi
  echo "window tests: OK"
fi
