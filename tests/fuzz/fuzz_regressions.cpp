// Runs every kept fuzz finding, and every whole deck, through the fuzz case
// again. Usage: fuzz_regressions DECKS FOLDER...
// A failed check ends the program with the fuzz case's message.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "fuzz_case.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_regressions DECKS FOLDER...\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid() || !qputenv("PELMARK_FUZZ_DIR", QFile::encodeName(work.path()))) return 2;
    const QString decks = QString::fromLocal8Bit(argv[1]);
    const int members = SetUpFuzzCase(decks);
    std::printf("%d members of the decks in %s\n", members, argv[1]);
    if (members == 0) return 1;
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (name.endsWith(".md") || !file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            std::printf("%s\n", qPrintable(folder.filePath(name)));
            std::fflush(stdout);
            RunFuzzCase(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++runs;
        }
    }
    TearDownFuzzCase();
    std::printf("%d inputs held\n", runs);
    return 0;
}
