// Whether a folder can take a new file, asked of the system without making one: the rights this user
// has on it, the read-only flag of its mount and the room left on its disk.
#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The bytes of a disk, as statvfs(3) tells it, that this user may fill (root may fill the blocks a file
// system keeps back for it).
unsigned long long RoomForThisUser(const struct statvfs& disk);

// Why this user could not make a file in the folder open as `folder` (a descriptor of the opener), as
// the errno a new file there would meet: EROFS on a mount that is read-only, EACCES without the right
// to write and search it, ENOSPC on a disk with not one block this user may fill or no free file entry;
// 0 when it could. Nothing is made or changed. An error of the look itself is given as it is.
int NewFileRefusal(int folder);

// A file of `needed` bytes that did not fit on the disk of `folder`: "the file takes 310 KB, and the
// disk mounted at /mnt/usb (which holds FOLDER) has 188 KB left for it". The mount is the topmost
// folder above `folder` on the same disk; the room is what this user may fill now. Never throws.
std::string RoomShortText(const std::filesystem::path& folder, std::uintmax_t needed);

}  // namespace platform
