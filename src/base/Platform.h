#pragma once
// What differs between operating systems, in one place: the user's folders, the computer
// name, the drive of a path and its kind. Linux is implemented here; a Windows build adds
// its own Platform.cpp behind the same functions.

#include <filesystem>
#include <string>
#include <vector>

namespace tavernix::platform {

std::filesystem::path DocumentsFolder(); // empty when the system cannot tell
std::filesystem::path SystemTempFolder();
std::string WindowsDrive(); // the system drive ("" on Linux)
std::string ComputerName(); // "Desconhecido" when it cannot be read
std::string DriveOf(const std::filesystem::path& path);
// 0 not determined, 1 no root, 2 removable, 3 fixed, 4 network, 5 optical, 6 RAM disk.
int DriveType(const std::filesystem::path& path);
// Drives a backup may go to (mount points on Linux).
std::vector<std::filesystem::path> Drives();

// New files of the process readable and writable by their owner only (umask 077).
void RestrictNewFilesToOwner();
// The data folder readable by its owner only (0700); creates nothing.
void RestrictDataFolder(const std::filesystem::path& folder);

} // namespace tavernix::platform
