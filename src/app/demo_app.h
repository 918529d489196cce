// The application object: the window, its full-screen state, the projection
// and the drawing of the three turning squares.
#pragma once

#include "app/command_line.h"
#include "app/window_place.h"
#include "app/window_state.h"
#include "texture/opengl.h"
#include "texture/texture_loader.h"

// What init made of the window asked for.
enum class WindowCreated {
  asAsked,
  standardInstead,  // the size asked is larger than the GL draws
  withoutGL,        // the window system gave no GL context (a browser without WebGL)
};

class DemoApp {
 public:
  // Creates the window at this place, which full screen is left for the first time; a
  // size larger than the GL can draw is not taken, and then the standard place is used.
  WindowCreated init(const WindowPlace& place = standardWindowPlace);
  void reshape(int width, int height);
  void display();
  void tick();
  void keyboard(unsigned char key, int x, int y);
  void special(int key, int x, int y);

  // Everything display() does except the swap, so a frame can be read back.
  void drawScene();

  // Starts building the texture from the two pictures, no larger than this screen can
  // show; the squares keep the texture they have until the new one is ready.
  void loadTexture();
  // Starts reading the two pictures before the window and its GL exist, for a screen
  // whose shorter side is screenSide pixels; init hands the GL what has been read, or
  // reads them anew if this GL takes less than was read for.
  void startReading(int screenSide);
  // Takes the texture being built once it is ready, waiting up to waitMs for it.
  void takeTexture(int waitMs);

  WindowState window;  // full screen or not, and the windowed geometry to go back to
  GLuint texture = 0;  // the squares' texture, 0 while there is none: plain white
  PictureFiles pictures;  // set before init
  bool showInfo = false;  // --info: what was found is printed each time a texture is built

 private:
  void followWindow();
  void drawSquares(GLuint squaresTexture);
  void prepareFirstFrame();
  void buildTexture(const TextureLimits& limits);
  void noteScreen(const WindowLook& look);
  void setProjection(int width, int height);
  void printInfo() const;

  // Nothing is swapped until the window is first seen full screen, so the first frame
  // shown is a full-screen one: not a flash of a small window.
  bool drawing;
  long long createdMs;
  TextureLoader textureLoader;
  bool drawnFrame = false;
  long long firstFrameDueMs = -1;       // when the first frame was first asked for
  bool textureBuilding = false;         // the loader has a build under way
  bool firstFramePrepared = false;      // prepareFirstFrame has drawn
  bool namesTold = false;               // a build has been told which pictures are named
  TextureLimits buildLimits{0, false};  // what it builds within
  unsigned long heardEvents = 0;        // what the window system had said at the last look
  bool framesWaitWhileBusy = false;     // the window system tells of every change (tick)
  long long lastFrameMs = 0;
  // What the texture's size was chosen from, for --info; the side it was kept within
  // is buildLimits'.
  int screenWidth = 0, screenHeight = 0;
  TextureLimits glLimits{0, false};  // what the GL says it takes
  // What the last frames cost, from the start of drawing to the swap's return.
  static constexpr int recentFrames = 4;
  long long recentFrameCostsMs[recentFrames] = {};
  unsigned framesDrawn = 0;
  int framesOwedAtNewSize = 0;  // reshape
};

// A frame that costs no more than this is drawn at the timer's pace while the window
// changes; a dearer one only when there is something new to show (tick).
constexpr long long cheapFrameMs = 20;

// While a request waits for an answer that may come only with a frame, how often one is
// drawn; between them the window is looked at at the timer's pace.
constexpr long long answerFrameIntervalMs = 100;

// How long the first frame waits for a window system that may never make the window
// full screen (a browser refuses it unless the user asked).
constexpr long long firstFrameWaitsForFullScreenMs = 500;

// The scene turns one degree every 60 ms of wall-clock time: a full turn in 21.6 s.
constexpr long long millisecondsPerTurn = 21600;
constexpr double degreesPerMillisecond = 360.0 / millisecondsPerTurn;

// The largest client area the GL draws (its viewport limit); needs the window's context.
// INT_MAX by INT_MAX where the GL gives no limit to believe: the size asked is taken.
void largestDrawableSize(int* width, int* height);

// How long the first frame waits for the texture, so that pictures read at once (the
// samples) never show white squares first; it waits at most a slice at a time, so
// that the keys are answered meanwhile.
constexpr long long firstFrameWaitMs = 100;
constexpr long long firstFrameWaitSliceMs = 10;
