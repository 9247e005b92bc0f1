#pragma once
// Screen reading and screenshots. Reading returns what the cameras drew into the screen in the last render;
// a capture renders the frame again off-screen at `multiplier` times the screen size and writes a PNG.
// Without a graphics device (headless) there are no pixels: reads are empty and captures fail with a warning.
#include <string>

#include "platform/render/Image.h"

namespace engine {

class ScreenCapture {
public:
    // The whole screen as 8-bit RGB, rows from the top.
    static Image ReadScreen();
    // The frame rendered at multiplier x the screen size (multiplier < 1 counts as 1).
    static Image CaptureScreenshotAsImage(int multiplier = 1);
    // Writes that image as PNG; false when there is no device or the file cannot be written.
    static bool CaptureScreenshot(const std::string& path, int multiplier = 1);
};

}  // namespace engine
