#pragma once
// Saved pictures as the desktop sees them: the PNG copy written beside each
// one on every save, the file manager's thumbnail of one, and the screen of
// a picture given on the command line. Part of cw_export (libpng).

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/png.hpp"
#include "platform/screen_memory.hpp"

namespace cw {

// The colours a saved picture is shown in outside the program (the file
// holds the screen memory only): palette 1 on black, --export's default.
inline constexpr Colours kPictureColours{0, 1};

// The screen a saved picture puts up when the program loads it, from the
// file's bytes. Throws DiskError (with `name`) as the program's load does:
// 54 not a memory-image file, 62 cut short, 50 more than a screen holds.
ScreenMemory screenOfPicture(std::span<const std::uint8_t> file, std::string_view name);

// The screen at its 4:3 shape, each pixel 5 by 6 square pixels: the 1600
// by 1200 page --export writes.
RgbImage pageOfScreen(const ScreenMemory& screen, const Colours& colours);

// The page shrunk to `size` pixels across and three quarters of that down
// (1 to 1600 across), each pixel the average of the page's pixels it
// covers, so that a one-pixel line still shows as a faint one.
RgbImage thumbnailOf(const ScreenMemory& screen, const Colours& colours, int size);

// The page of a saved picture as a PNG file, the one --export writes, in
// these colours. It names the screen it shows in a text chunk ("Picture",
// a checksum of the screen), so that a copy that no longer shows its
// picture is known without drawing it again. Empty when it cannot be made.
std::vector<std::uint8_t> picturePage(const ScreenMemory& screen, const Colours& colours);
// The copy for file managers and image viewers, TITLE.png beside the saved
// picture TITLE: the page in the saved pictures' colours.
std::vector<std::uint8_t> pictureCopyOf(const ScreenMemory& screen);
// Whether a PNG file is picturePage's of this screen (by its text chunk
// alone: a PNG without one shows no saved picture).
bool pageShows(std::span<const std::uint8_t> png, const ScreenMemory& screen);

// The freedesktop thumbnailer's work (crayonwhirligig --thumbnail SIZE IN
// OUT): the picture IN as a PNG thumbnail OUT of SIZE pixels across.
// Returns the exit status, 0 or 1 (IN is no saved picture, or OUT cannot be
// written: said on `err`).
int writeThumbnail(int size, const std::filesystem::path& in, const std::filesystem::path& out,
                   std::ostream& err);

// A saved picture given on the command line, read and checked; throws
// std::runtime_error with a message for the parent when it is none.
ScreenMemory readPictureFile(const std::filesystem::path& path);

}  // namespace cw
