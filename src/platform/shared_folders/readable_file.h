// The check every reader of a file the user names makes before it opens it, and the one way the
// platform's readers open a file (ReadFileBytes, the XML document and its outline): only a regular
// file is read. A folder, a device (/dev/zero), a FIFO or a socket has no length that says how much
// will come; reading one either fails oddly, never ends or waits on another process.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether a file can be read, asked before it is opened.
struct FileCheck {
  bool readable = false;
  // Why not, for the user, naming the path as given: "无法读取文件“PATH”：这是一个文件夹，不是文件".
  // Empty when readable.
  std::string message;
  explicit operator bool() const { return readable; }
};

// Checks that path (as ResolvePath takes it) names a regular file (or a link the opener follows to one)
// that this process can open for reading; a link of another user is refused naming it. Anything else is refused without being opened. Readers show the message as it
// stands.
FileCheck CheckReadableFile(std::string_view path);

// Opens path (as ResolvePath takes it) for reading when it is a regular file, without waiting on a
// FIFO, through the opener (name_opener.h): the descriptor (close-on-exec; the caller closes it), or -1
// when it cannot be opened or is not a regular file. A link of another user on the way or at the name
// throws OpenRefused, naming it.
int OpenRegularFile(std::string_view path);

}  // namespace platform
