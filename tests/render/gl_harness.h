// The real DemoApp in a real window on the test's X server, driven frame by frame
// with the clock pinned, and frames read back and probed against the scene model.
#pragma once

#include "app/demo_app.h"
#include "render/scene_model.h"

#include <cstdint>
#include <vector>

// The one app of the test process, created (window, GL state, texture) on first use
// in the working directory of that moment.
DemoApp& testApp();

// Resizes the window, waits until the toolkit reports the new size, then lets the
// app recompute its projection exactly as the toolkit's reshape event does.
void resizeWindow(int width, int height);

// Draws the scene at the pinned time and reads the back buffer before any swap:
// RGB, bottom row first.
std::vector<uint8_t> renderFrame(long long milliseconds, int width, int height);

// Probes a grid of pixels where the model is unambiguous; on failure reports each
// pixel with the expected and the observed colour. Returns the number of probes.
int expectFrameMatches(const std::vector<uint8_t>& frame, const SceneModel& model);
