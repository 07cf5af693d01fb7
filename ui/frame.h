// ui/frame.h: what every screen is made of: the patterned backdrop, a window with a double
// frame, the shadow it casts, the hidden cursor, and the common way out.
// Owns the remembered cursor shape.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace ui {

constexpr std::uint8_t BackdropChar = 0xB0;       // light shade
constexpr std::uint8_t BackdropAttribute = 0x02;  // green on black
constexpr std::uint8_t ShadowAttribute = 0x08;    // dark grey on black

// Every cell of the screen: B0h in green on black.
void FillBackdrop();
// A window from (x1, y1) to (x2, y2), x1 < x2 and y1 < y2, in fg on bg, its inside filled with
// fill, and title (may be empty) centred over the top border. The colours stay in force.
void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, char fill, std::string_view title);
// n copies of ch; empty when n <= 0, at most 255.
platform::Text<platform::TextCapacity> Replicate(char ch, int n);
// Cells take the shadow's attribute and keep their characters. Cells off the screen are left
// out, so a shadow that falls past an edge is clipped there.
void ShadeCell(int x, int y);
void ShadeRect(int x1, int y1, int x2, int y2);
// The shadow of the window with those corners: the row under it and the two columns to its
// right, both two columns further right and one row further down than the window.
void CastShadow(int x1, int y1, int x2, int y2);
// false hides the cursor and remembers its shape; true gives it back the remembered shape.
void SetCursorVisible(bool show);
// Blank light grey screen, cursor back, exit code 0.
[[noreturn]] void QuitProgram();

}  // namespace ui
