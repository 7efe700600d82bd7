// Runs the whole decks and every kept fuzz finding through the fuzz case
// again. Usage: fuzz_regressions DECKS FINDINGS [KNOWN-LOSSES]
// The decks and the findings must hold on every check. The known losses are
// findings whose lost members are not recovered yet: they must pass every
// other check, and what they still lose is told. A failed check ends the
// program with the fuzz case's message.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "fuzz_case.h"

namespace {

// Runs every input in `folder`; returns the members lost.
int RunFolder(const QString& folder, bool lossKnown, int* runs) {
    int lost = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (name.endsWith(".md") || !file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        std::printf("%s\n", qPrintable(dir.filePath(name)));
        std::fflush(stdout);
        lost += RunFuzzCase(reinterpret_cast<const uint8_t*>(bytes.constData()),
                            size_t(bytes.size()), lossKnown);
        ++*runs;
    }
    return lost;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: fuzz_regressions DECKS FINDINGS [KNOWN-LOSSES]\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid() || !qputenv("PELMARK_FUZZ_DIR", QFile::encodeName(work.path()))) return 2;
    const int members = SetUpFuzzCase(QString::fromLocal8Bit(argv[1]));
    std::printf("%d members of the decks in %s\n", members, argv[1]);
    if (members == 0) return 1;
    int runs = 0;
    RunFolder(QString::fromLocal8Bit(argv[1]), false, &runs);
    RunFolder(QString::fromLocal8Bit(argv[2]), false, &runs);
    const int lost = argc > 3 ? RunFolder(QString::fromLocal8Bit(argv[3]), true, &runs) : 0;
    TearDownFuzzCase();
    std::printf("%d inputs held; the known losses still lose %d members\n", runs, lost);
    return 0;
}
