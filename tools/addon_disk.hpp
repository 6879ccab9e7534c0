#pragma once
// The add-on diskette's files, made from the readable sources in data/addon/:
//
//   NAMES.stm   names.txt    the list of sets the add-on dialog shows
//   NAME.stm    NAME.stm     each set the list names, checked like set1.stm
//
// names.txt has one set a line, in the order the dialog numbers them: the
// name shown to the child in double quotes, then the set's file name
// without ".stm". NAMES.stm is the names header, then the two items of each
// set, one a line.

#include <vector>

#include "tools/disk_files.hpp"

namespace cw {

// What the add-on dialog can show: its list runs from column 1 with the
// second set of a line at column 20, each entry a blank, a number of up to
// two digits and a blank before the name, so 15 characters keep both
// entries of a line apart and inside the 40 columns.
constexpr std::size_t kMaxSetNameLength = 15;
constexpr int kMinSets = 3;
constexpr int kMaxSets = 40;  // the names fill two slots each of the 81
// A set on the diskette holds at least a page of the picture menu.
constexpr int kMinAddOnPictures = 16;

std::vector<DiskFile> addOnDiskFiles(const DataSources& data);

}  // namespace cw
