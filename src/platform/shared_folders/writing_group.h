// Why this user may not make entries in a folder that the members of its group may: a program folder
// shared by one group ("chgrp -R cost 用户文件 TMP 集成工具; chmod 2775 …") keeps out every user who is
// not a member, and "没有访问权限" alone does not tell such a user that the group is the way in.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "this user is not in group cost, whose members may write …/用户文件: the administrator may add this
// user to it", when this process may not write `folder` (or, when it is missing, the nearest folder
// above it that is there), that folder's group may, others may not, and this process is not in that
// group; "" otherwise. Never throws.
std::string NotInWritingGroup(const std::filesystem::path& folder);

// The group whose members may do `mode` (R_OK, W_OK, X_OK or'ed) to `path` (or, when it is missing, to
// the nearest entry above it that is there) when this process may not: its group's mode bits grant it,
// the bits of others do not, and this process neither owns it nor is in that group. nullopt otherwise.
// Never throws.
std::optional<gid_t> GroupThatMay(const std::filesystem::path& path, int mode);

// "this user is not in group cost, whose members may read PATH: the administrator may add this user to
// it" for GroupThatMay's group; "" when there is none. Never throws.
std::string NotInGroupThatMay(const std::filesystem::path& path, int mode);

// Who may let this user read `path`, which it may not open for reading (a folder on the way it may not
// enter first): NotInGroupThatMay's note where the group is the way in, "this user may not read PATH
// (owner a): its owner a or the administrator may give this user the right to read it" otherwise, a
// chmod for the user's own; "" when it may read it or it cannot be looked at. Never throws.
std::string ReadingWayOn(const std::filesystem::path& path);

// "PATH (owner b, mode 0600): 没有访问权限; " and ReadingWayOn's way on, where the file
// `path` is there (reached as the opener walks) and this user may not read it, or may not enter a folder
// on the way to it (then named as the way on names it); "" when it may read it, or nothing is there. Asked
// without opening the file (a descriptor closed would let go of the data layer's locks on it). Never
// throws.
std::string UnreadableFileText(const std::filesystem::path& path);

// "its owner a or the administrator may give this user the right to ACTION it" ("its owner or …" when
// the owner is not known): the way on from a right this user lacks on another user's file or folder.
std::string RightGivers(std::optional<uid_t> owner, std::string_view action);

// Who may let this user make entries in `folder` (or, when it is missing, the nearest folder above it
// that is there), when this process may not: NotInWritingGroup's note where the group is the way in,
// else "this user may not write FOLDER (owner a): its owner a or the administrator may give this user
// the right to write it"; "" when this process may write it or it cannot be looked at. Never throws.
std::string WritingWayOn(const std::filesystem::path& folder);

// "the folder cannot be made (REASON)" for the folder `folder` that could not be made with `error`, and,
// where the rights were what stopped it, WritingWayOn of the folder it is made in. Never throws.
std::string FolderNotMadeText(const std::filesystem::path& folder, int error);

}  // namespace platform
