// The few operating-system services the report layer needs, behind one small interface so that
// another platform only has to replace Platform.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavrion::platform {

// The character that separates directory names in a path ('/' here, '\\' on Windows).
extern const char kPathSeparator;

// The full path of the running executable, or the empty text when it cannot be read.
std::string ExecutablePath();

// The directory part of a path: everything before the last separator, keeping the separator
// only when it stands for the root ("/usr/bin/x" gives "/usr/bin", "/x" gives "/"). A path
// without a separator gives the empty text.
std::string DirectoryOfPath(std::string_view path);

// A number that tells this process apart from others writing into the same directory.
unsigned long ProcessId();

// Creates and opens for binary writing a file that must not exist yet; nullptr (with errno set)
// when it exists or cannot be created.
std::FILE* CreateNewFile(const std::string& path);

// Replaces `to` by `from` in one step, so readers see either the old or the new file whole.
// Returns false with errno set on failure.
bool ReplaceFile(const std::string& from, const std::string& to);

// The system's text for an errno value, for messages a person reads.
std::string ErrorText(int error_number);

// Whether a stream writes to a terminal (where a progress line may overwrite itself).
bool IsTerminal(std::FILE* stream);

}  // namespace tavrion::platform
