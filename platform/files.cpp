/*
 * Moves pictures between the machine's memory and memory-image files, reads items from a text
 * file, and prints the disk's listing. An image load goes from the drive through readImageFile and
 * parseImageFile, and copies into the screen or a buffer only once the sizes are checked. A save
 * builds the image with its companions and hands them to the drive in one call, then logs what was
 * kept. Text reading shares m.textFile: openTextFile fills it whole, each item read moves its
 * position on, and closeFile must empty it before another can be opened. File failures are thrown
 * as DiskError, which the program can trap, while calls in the wrong state throw FatalError.
 */
#include "platform/files.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/outside_text.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

constexpr std::uint8_t kImageMark = 0xFD;
// The mark byte, then three words: segment, offset and data length.
constexpr std::size_t kImageHeaderBytes = 7;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
constexpr std::size_t kRecordBytes = 128;
constexpr std::size_t kMaxItemLength = 255;

[[noreturn]] void fail(int code, std::string_view name) {
  throw DiskError{code, std::string(name)};
}

// A part of a record costs a whole one: 128 bytes are one record, 129 are two, and an empty file
// none.
void chargeRecords(Machine& m, std::size_t bytes) {
  const auto records = static_cast<VirtualNs>((bytes + kRecordBytes - 1) / kRecordBytes);
  charge(m, records * cost::kFileRecord);
}

// Low byte first: 0x34 0x12 is 0x1234. The caller must have checked that at + 1 is inside the
// span.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Reads a memory-image file and hands back its header and data; the open
// and the records read are charged here so both loaders cost the same.
std::vector<std::uint8_t> readImageFile(Machine& m, std::string_view name) {
  // Charged before the read, so a file that turns out to be missing still costs its open.
  charge(m, cost::kFileOpen);
  std::vector<std::uint8_t> file = m.drive.readFileStart(name, kLongestImageFile);
  chargeRecords(m, file.size());
  return file;
}

OpenTextFile& openFile(Machine& m, const char* operation) {
  if (!m.textFile)
    throw FatalError{errc::kIllegalCall, std::string(operation) + " with no file open"};
  return *m.textFile;
}

// Text-file reading: 0x1A ends the file wherever it stands.
bool endAt(const OpenTextFile& f, std::size_t at) {
  // The size is tested first because callers ask about positions past the last byte, as
  // skipDelimiter does with at + 1.
  return at >= f.bytes.size() || static_cast<std::uint8_t>(f.bytes[at]) == kEndOfFileMark;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Commas are not skipped here, so "A,,B" reads as "A", "" and "B", while empty lines between items
// vanish.
std::size_t skipSeparators(const OpenTextFile& f, std::size_t at) {
  while (!endAt(f, at) && (f.bytes[at] == ' ' || isLineEnd(f.bytes[at]))) ++at;
  return at;
}

// Steps over the comma or line end (CR LF as one) that ends an item.
std::size_t skipDelimiter(const OpenTextFile& f, std::size_t at) {
  if (endAt(f, at)) return at;
  const char c = f.bytes[at];
  if (c == ',' || c == '\n') return at + 1;
  if (c == '\r') return (!endAt(f, at + 1) && f.bytes[at + 1] == '\n') ? at + 2 : at + 1;
  return at;
}

std::size_t skipToDelimiter(const OpenTextFile& f, std::size_t at) {
  while (!endAt(f, at) && f.bytes[at] != ',' && !isLineEnd(f.bytes[at])) ++at;
  return at;
}

// Commas and blanks inside the quotes belong to the item. A line end closes a quote left open, and
// whatever stands between the closing quote and the next delimiter is dropped: "A,B"x,C gives A,B
// and then C.
std::string quotedItem(OpenTextFile& f, std::size_t at) {
  std::string item;
  ++at;  // the opening quote
  while (!endAt(f, at) && f.bytes[at] != '"' && !isLineEnd(f.bytes[at])) {
    if (item.size() < kMaxItemLength) {
      item.push_back(f.bytes[at]);
    } else {
      // The scan goes on past the limit so that the position still lands on the next item. The
      // flag is only ever raised here; readTextItem clears it beforehand.
      f.lastItemCut = true;
    }
    ++at;
  }
  if (!endAt(f, at) && f.bytes[at] == '"') ++at;
  f.position = skipDelimiter(f, skipToDelimiter(f, at));
  return item;
}

std::string plainItem(OpenTextFile& f, std::size_t at) {
  const std::size_t end = skipToDelimiter(f, at);
  std::size_t last = end;
  while (last > at && f.bytes[last - 1] == ' ') --last;
  // Measured without the trailing blanks: 255 letters and three blanks lose nothing and are not
  // reported as cut.
  f.lastItemCut = last - at > kMaxItemLength;
  // The cut can itself leave blanks at the end, so these are trimmed after it, not before.
  std::string item = f.bytes.substr(at, std::min(end - at, kMaxItemLength));
  while (!item.empty() && item.back() == ' ') item.pop_back();
  f.position = skipDelimiter(f, end);
  return item;
}

std::string paddedTo(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(std::max(width, out.size()), ' ');
  return out;
}

// "CAT" -> "CAT         ", "SET1.STM" -> "SET1     STM".
std::string listingEntry(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return paddedTo(name.substr(0, dot), 8) + " " + paddedTo(extension, 3);
}

}  // namespace

// The view's data points into `file`, so those bytes must outlive it. An empty file fails as a bad
// mode, one with the mark but too few bytes as input past end; bytes after the stated length are
// ignored.
ImageFileView parseImageFile(std::span<const std::uint8_t> file, std::string_view name) {
  if (file.empty() || file[0] != kImageMark) fail(errc::kBadFileMode, name);
  if (file.size() < kImageHeaderBytes) fail(errc::kInputPastEnd, name);
  ImageFileView view;
  view.segment = word(file, 1);
  view.offset = word(file, 3);
  const std::size_t length = word(file, 5);
  // The header check above keeps this subtraction from wrapping below zero.
  if (file.size() - kImageHeaderBytes < length) fail(errc::kInputPastEnd, name);
  view.data = file.subspan(kImageHeaderBytes, length);
  return view;
}

void loadScreenFile(Machine& m, std::string_view name) {
  const std::vector<std::uint8_t> file = readImageFile(m, name);
  const ImageFileView image = parseImageFile(file, name);
  // The file's offset places the data within the screen and its segment is ignored. Checking
  // before the copy leaves the screen untouched when the load fails.
  if (std::size_t{image.offset} + image.data.size() > m.screen.size()) {
    fail(errc::kFileTooBig, name);
  }
  std::copy(image.data.begin(), image.data.end(), m.screen.begin() + image.offset);
}

// Both address words are ignored: data goes to the start of the buffer, and a shorter image leaves
// the rest of it as it was.
void loadImageFile(Machine& m, std::string_view name, std::span<std::uint8_t> buffer) {
  const std::vector<std::uint8_t> file = readImageFile(m, name);
  const ImageFileView image = parseImageFile(file, name);
  if (image.data.size() > buffer.size()) fail(errc::kFileTooBig, name);
  std::copy(image.data.begin(), image.data.end(), buffer.begin());
}

std::vector<std::uint8_t> makeImageFile(std::uint16_t segment, std::uint16_t offset,
                                        std::span<const std::uint8_t> data) {
  if (data.size() > 0xFFFF) {
    throw FatalError{errc::kIllegalCall, "makeImageFile: more data than a length word holds"};
  }
  std::vector<std::uint8_t> out;
  out.reserve(kImageHeaderBytes + data.size() + kRecordBytes);
  out.push_back(kImageMark);
  putWord(out, segment);
  putWord(out, offset);
  putWord(out, static_cast<std::uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(kEndOfFileMark);
  // Rounds up to whole records with zeros: 100 data bytes make 108 with header and end mark, so
  // 128; 121 make 129, so 256. The end mark and padding never exceed the extra record reserved
  // above.
  out.resize((out.size() + kRecordBytes - 1) / kRecordBytes * kRecordBytes, 0);
  return out;
}

std::vector<std::uint8_t> screenImageFile(const ScreenMemory& screen) {
  return makeImageFile(kScreenSegment, 0, screen);
}

namespace {

// The making-of beside a saved picture ("CAT.   " -> "CAT.MKO").
std::string makingOfBeside(const std::filesystem::path& picture) {
  // Added after the whole name, not in place of the extension: "CAT.PIC" gives "CAT.PIC.MKO".
  return picture.filename().string() + ".MKO";
}

void logKept(Machine& m, const DiskDrive::KeptFile& kept) {
  m.host.logEvent(m.clock.now, "history " + kept.from.string() + " -> " + kept.to.string());
  if (kept.unreadableMakingOf.empty()) return;
  // A newer version's making-of is never replaced: a parent learns where it went.
  const std::filesystem::path from = kept.from.parent_path() / makingOfBeside(kept.from);
  m.host.logEvent(m.clock.now, "making-of " + from.string() + " not replaced (" +
                                   printable(kept.unreadableMakingOf) + "): kept as " +
                                   kept.to.string() + ".MKO");
}

void savePictureFiles(Machine& m, std::string_view name, const PictureCompanions& with) {
  charge(m, cost::kFileOpen);
  DiskDrive::PictureFiles files;
  files.picture = screenImageFile(m.screen);
  files.makingOf = with.makingOf;
  if (m.pictureCopy) {
    files.copy = m.pictureCopy(m.screen);
  } else {
    files.removeCopy = true;
  }
  files.unreadableMakingOf = with.unreadableMakingOf;
  if (with.passesThrough) {
    // Holds references to this call's arguments, so it must not be used after the save returns.
    files.passesThrough = [&](const std::vector<std::uint8_t>& old) {
      try {
        const ImageFileView image = parseImageFile(old, name);
        if (image.offset != 0 || image.data.size() != kScreenBytes) return false;
        ScreenMemory screen{};
        std::copy(image.data.begin(), image.data.end(), screen.begin());
        return with.passesThrough(screen);
      } catch (const DiskError&) {
        // An old file that is no readable image simply counts as not passed through; the error
        // must not stop the save.
        return false;
      }
    };
  }
  const DiskDrive::KeepingSave save = m.drive.writePicture(name, files);
  chargeRecords(m, files.picture.size());
  for (const DiskDrive::KeptFile& kept : save.kept) logKept(m, kept);
  m.host.logEvent(m.clock.now, "save " + save.saved.string());
}

}  // namespace

void saveScreenFile(Machine& m, std::string_view name, const PictureCompanions& with) {
  savePictureFiles(m, name, with);
}

void autosaveScreenFile(Machine& m, std::string_view name, const PictureCompanions& with) {
  savePictureFiles(m, name, with);
}

void openTextFile(Machine& m, std::string_view name) {
  if (m.textFile) fail(errc::kFileAlreadyOpen, name);
  charge(m, cost::kFileOpen);
  const std::vector<std::uint8_t> bytes = m.drive.readFile(name);
  chargeRecords(m, bytes.size());
  std::string text(bytes.begin(), bytes.end());
  // Taken before the text is moved away. A mark of three bytes gives a start of 3, so it never
  // becomes part of the first item.
  const std::size_t start = text.size() - withoutByteOrderMark(text).size();
  m.textFile = OpenTextFile{std::string(name), std::move(text), start};
}

// Looks ahead without moving the position. Trailing blanks and empty lines count as the end, so a
// read after a false answer finds an item.
bool atEndOfText(const OpenTextFile& file) {
  return endAt(file, skipSeparators(file, file.position));
}

std::string readTextItem(OpenTextFile& file) {
  const std::size_t start = skipSeparators(file, file.position);
  file.position = start;
  file.lastItemCut = false;
  if (endAt(file, start)) fail(errc::kInputPastEnd, file.name);
  return file.bytes[start] == '"' ? quotedItem(file, start) : plainItem(file, start);
}

bool atEndOfFile(Machine& m) { return atEndOfText(openFile(m, "atEndOfFile")); }

std::string readItem(Machine& m) { return readTextItem(openFile(m, "readItem")); }

bool lastItemWasCut(Machine& m) { return openFile(m, "lastItemWasCut").lastItemCut; }

void closeFile(Machine& m) { m.textFile.reset(); }

void listFiles(Machine& m, std::string_view pattern) {
  charge(m, cost::kFileOpen);
  const std::vector<std::string> names = m.drive.list(pattern);
  if (names.empty()) fail(errc::kFileNotFound, pattern);
  constexpr int kScreenColumns = 40;
  constexpr int kEntrySpacing = 13;  // an entry and the blank after it
  for (const std::string& name : names) {
    printText(m, listingEntry(name));
    // Entries are 12 columns wide. From column 1 the cursor stands at 13, 26 and 39 after each: 12
    // + 13 and 25 + 13 are below 40, 38 + 13 is not, so three go on a line.
    if (cursorColumn(m) - 1 + kEntrySpacing < kScreenColumns) {
      printText(m, " ");
    } else {
      printLine(m, "");
    }
  }
  // Ends a line left partly filled; after a full one the cursor is already at column 1.
  if (cursorColumn(m) != 1) printLine(m, "");
}

}  // namespace cw
