#include "pad/shape_tools.hpp"

#include "pad/pad.hpp"
#include "platform/graphics.hpp"
#include "platform/host.hpp"
#include "shell/pointer.hpp"

namespace cw {

namespace {

int hotX(const Program& p) { return p.pointerX + 6; }
int hotY(const Program& p) { return p.pointerY + 6; }

// The band starts empty at the anchor: until the next poll draws it there is
// none on the screen, and the pad's marks must be taken off as they stand.
void placeAnchor(Program& p) {
  p.anchorX = p.pointerX;
  p.anchorY = p.pointerY;
  p.anchorSet = true;
  const int x = hotX(p);
  const int y = hotY(p);
  p.lineBand = {x, y, x, y};
  p.boxBand = {x, y, x, y, x, y};
}

// Ends a press of the line or box tool: the release, then the star. Should
// the window close while the button is held, the star is toggled all the
// same, so that the marks stand as after any pass and AUTOSAVE takes them
// off exactly instead of keeping a star.
void releaseThenTogglePointer(Program& p) {
  try {
    waitBottomRelease(p);
  } catch (const WindowClosed&) {
    togglePointer(p);
    throw;
  }
  togglePointer(p);
}

void lineFromAnchor(Program& p) {
  drawLine(p.machine, p.anchorX + 6, p.anchorY + 6, hotX(p), hotY(p), p.drawColour);
}

// A bottom press of the line or box tool: the first places the anchor; the
// second takes both stars off, finishes the shape and brings the star back.
void pressShapeTool(Program& p, void (*finishShape)(Program&)) {
  if (p.anchorSet) {
    toggleAnchorMark(p);
    togglePointer(p);
    finishShape(p);
    p.anchorSet = false;
  } else {
    placeAnchor(p);
  }
  releaseThenTogglePointer(p);
}

void finishLine(Program& p) {
  eraseLineBand(p);
  lineFromAnchor(p);
}

// The band is not erased before the box is drawn: the last poll drew it to
// this same corner, and the outline covers every pixel of it.
void finishBox(Program& p) {
  drawBox(p.machine, p.anchorX + 6, p.anchorY + 6, hotX(p), hotY(p), p.drawColour);
}

}  // namespace

// The first pass of a press only puts the pen down; each later pass draws
// from the previous pass's hot spot, so a press held still sets one pixel.
void freehandTool(Program& p) {
  p.penDown = false;
  for (;;) {
    if (p.bottomButton) {
      if (p.penDown) {
        togglePointer(p);
        drawLine(p.machine, p.prevPointerX + 6, p.prevPointerY + 6, hotX(p), hotY(p), p.drawColour);
        togglePointer(p);
      } else {
        p.penDown = true;
      }
    } else {
      p.penDown = false;
    }
    if (p.topButton) {
      returnToMenu(p);
      return;
    }
    p.prevPointerX = p.pointerX;
    p.prevPointerY = p.pointerY;
    pollPointer(p);
  }
}

// One dot per press: while the button stays down after the dot, the pass
// looks at nothing, not even the top button.
void dotTool(Program& p) {
  for (;;) {
    if (!(p.bottomButton && p.dotDown)) {
      if (p.bottomButton) {
        togglePointer(p);
        setPixel(p.machine, hotX(p), hotY(p), p.drawColour);
        togglePointer(p);
        p.dotDown = true;
      } else {
        p.dotDown = false;
      }
      if (p.topButton) {
        returnToMenu(p);
        return;
      }
    }
    pollPointer(p);
  }
}

// After the first press the star at the pointer stays off; the poll that
// first moves the pointer toggles the star at the previous position, the
// anchor, which leaves the anchor mark there. The top button is not waited
// for, so a press still down at the next pass after a cancel goes back to
// the menu.
void lineTool(Program& p) {
  p.anchorSet = false;
  for (;;) {
    if (p.bottomButton) pressShapeTool(p, finishLine);
    if (p.topButton) {
      if (!p.anchorSet) {
        returnToMenu(p);
        return;
      }
      p.anchorSet = false;
      toggleAnchorMark(p);
      eraseLineBand(p);
    }
    pollPointer(p);
  }
}

void boxTool(Program& p) {
  p.anchorSet = false;
  for (;;) {
    if (p.bottomButton) pressShapeTool(p, finishBox);
    if (p.topButton) {
      waitTopRelease(p);
      if (!p.anchorSet) {
        returnToMenu(p);
        return;
      }
      eraseBoxBand(p);
      p.anchorSet = false;
      toggleAnchorMark(p);
    }
    pollPointer(p);
  }
}

// Each press ends a line and starts the next at its end point; the star
// left off at the pointer becomes the new anchor mark when the pointer
// moves.
void connectedLinesTool(Program& p) {
  p.anchorSet = false;
  for (;;) {
    if (p.bottomButton) {
      waitBottomRelease(p);
      togglePointer(p);
      if (p.anchorSet) {
        toggleAnchorMark(p);
        eraseLineBand(p);
        lineFromAnchor(p);
      }
      placeAnchor(p);
    }
    if (p.topButton) {
      waitTopRelease(p);
      if (!p.anchorSet) {
        returnToMenu(p);
        return;
      }
      p.anchorSet = false;
      toggleAnchorMark(p);
      eraseLineBand(p);
    }
    pollPointer(p);
  }
}

}  // namespace cw
