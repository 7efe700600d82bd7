// The floor under a package of many small members: the CPU seconds it takes
// only to create N one-byte files in a fresh folder, read each back and
// remove it, which a repair of such a package does at the least (each
// member is a file of the working folder, and the package is packed from
// it). Not a test.
//   traps_file_floor FOLDER N
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/files.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: traps_file_floor FOLDER N\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/floor";
    const long count = std::strtol(argv[2], nullptr, 10);
    if (platform::CreateFolder(folder) != 0) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const auto path = [&](long i) { return folder + "/f" + QString::number(i) + ".txt"; };
    const std::clock_t start = std::clock();
    for (long i = 0; i < count; ++i) {
        platform::WriteFile file;
        if (file.Create(path(i)) != 0 || file.Write("x", 1) != 1) return 1;
    }
    char byte = 0;
    for (long i = 0; i < count; ++i) {
        platform::ReadOnlyFile file;
        if (file.Open(path(i)) != 0 || file.ReadAt(0, &byte, 1) != 1) return 1;
    }
    for (long i = 0; i < count; ++i) platform::DeleteFile(path(i));
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    platform::RemoveFolder(folder);
    std::printf("%.2f\n", seconds);
    return 0;
}
