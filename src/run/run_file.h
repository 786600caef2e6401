#pragma once
// The file a run writes when it prints to PDF instead of a printer: named after what it holds
// and never one that exists already.  Plain C++.
#include <string>
#include <string_view>

#include "run/run_mode.h"

namespace vlx::reports {

// What a run holds, for its file name.
struct RunFileName {
  RunMode mode = RunMode::CompanyReports;
  std::string company;        // the company's name
  std::string employee;       // the one employee of the run, or empty for the whole company
  bool blankForm = false;     // the single blank data entry form
  bool currentYear = true;    // the current year in force, else the planning year
};

// "Client 001 Ltd - Summaries 1999", "Acme - Ann Archer - Detail 2000", "Blank Data Entry Form
// 1999": without the extension, each part passed through FileNamePart.
std::string RunFileStem(const RunFileName& run);

// The text as a file name can hold it: separators, control characters and the characters other
// systems refuse become '_', leading dots and blanks and trailing ones go, and the length stays
// well inside the usual 255-byte limit (cut on a character boundary).
std::string FileNamePart(std::string_view text);

// Creates a new, empty file `folder/stem + ext`, or `stem (2) + ext`, `stem (3) + ext`, ... the
// first that does not exist, and returns its path.  Each name is taken by an exclusive create,
// so two runs at once never get the same file.  A failure other than "exists" is thrown with the
// file named.
std::string CreateNewFile(const std::string& folder, const std::string& stem, const std::string& ext);

}  // namespace vlx::reports
