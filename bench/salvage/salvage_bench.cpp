// The cost of the deep salvage searches. Usage:
//   salvage_bench scan <package> [rounds]   the scan alone, and the lost-header
//                                           search over the bytes it leaves
//   salvage_bench bits [slides]             single-bit repair: time per member
//   salvage_bench resync [slides]           slides kept past a zeroed stretch
//   salvage_bench repair <package> [rounds] an intact package: scan and
//                                           extraction, then salvage with and
//                                           without the lost-header search
//   salvage_bench deck <out> [slides] [zero-header]
//                                           writes a deck laid out as
//                                           LibreOffice writes one, optionally
//                                           with content.xml's local header zeroed
//   salvage_bench search <package> [rounds] the search of the bytes the scan
//                                           leaves unclaimed against a memchr
//                                           pass over the same bytes, rounds
//                                           interleaved, medians
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/entry_extraction.h"
#include "recovery/entry_scanner.h"
#include "recovery/salvage/bit_repair.h"
#include "recovery/salvage/central_directory.h"
#include "recovery/salvage/deflate_resync.h"
#include "recovery/salvage/orphan_search.h"
#include "recovery/salvage/salvage_runner.h"
#include "support/deck_xml.h"
#include "support/package_builder.h"

namespace {

// A stop check that always answers true, so no search in this file is ever cut short.
const auto kRun = [] { return true; };

// Each round walks the entries, collects the byte stretches no member claims, then times the
// lost-header search over them. The best time of each step over all rounds is reported, and the
// found and unclaimed counts come from the last round. Returns 1 when the file cannot be opened.
int Scan(const QString& path, int rounds, QTextStream& out) {
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0) return 1;
    double scanBest = 1e30, orphanBest = 1e30;
    size_t found = 0;
    int64_t unclaimedBytes = 0;
    for (int i = 0; i < rounds; ++i) {
        std::vector<ByteRange> free;
        int64_t at = 0;
        QElapsedTimer timer;
        timer.start();
        WalkEntries(file, kRun, [&](const EntryInfo& entry) {
            // The header lies before the data; its name is the entry's.
            const int64_t header = int64_t(entry.dataOffset) - 30 - entry.name.size();
            // Only a gap between the end of the bytes claimed so far and this header counts as
            // unclaimed; at only grows, so overlapping members add nothing.
            if (header > at) free.push_back({at, header});
            at = std::max<int64_t>(at, int64_t(entry.dataOffset) + entry.compressedSize);
        });
        // Everything after the last member's data, the central directory included, is unclaimed
        // too.
        if (at < file.Size()) free.push_back({at, file.Size()});
        scanBest = std::min(scanBest, timer.nsecsElapsed() / 1e9);
        timer.restart();
        found = FindOrphanMembers(file, free, {}, kRun).size();
        orphanBest = std::min(orphanBest, timer.nsecsElapsed() / 1e9);
        unclaimedBytes = 0;
        for (const ByteRange& r : free) unclaimedBytes += r.end - r.begin;
    }
    out << "file " << file.Size() << " bytes, unclaimed " << unclaimedBytes << " bytes\n";
    out << "scan " << scanBest * 1e3 << " ms, lost-header search " << orphanBest * 1e3 << " ms ("
        << 100.0 * orphanBest / scanBest << " % of the scan), found " << found << "\n";
    return 0;
}

// Packs the slide XML with raw deflate, flips one random bit per try, and times the repair of each
// damaged copy against the known size and CRC.
int Bits(int slides, QTextStream& out) {
    const QByteArray xml = DeckContentXml(slides);
    const QByteArray packed = PackageBuilder::RawDeflate(xml);
    const uint32_t crc = PackageBuilder::Crc32(xml);
    // A fixed seed, so every run damages the same bits.
    std::mt19937 random(3);
    double total = 0, worst = 0;
    int repaired = 0, tries = 20;
    int64_t tried = 0;
    for (int i = 0; i < tries; ++i) {
        const int64_t bit = int64_t(random() % uint32_t(packed.size() * 8));
        QByteArray damaged = packed;
        // The byte is bit >> 3 and the bit within it is bit & 7: bit 8195 flips mask 8 in byte
        // 1024.
        damaged[int(bit >> 3)] = char(damaged[int(bit >> 3)] ^ (1 << (bit & 7)));
        QElapsedTimer timer;
        timer.start();
        const BitRepairResult r =
            RepairFlippedBit(damaged, uint32_t(xml.size()), crc, -1, {}, kRun);
        const double s = timer.nsecsElapsed() / 1e9;
        total += s;
        worst = std::max(worst, s);
        tried += r.tried;
        // A try counts only when the repair reports success and its output equals the original XML
        // byte for byte.
        repaired += r.outcome == BitRepairResult::Outcome::Repaired && r.content == xml;
    }
    // The tried average uses integer division, so fractions of a bit are dropped.
    out << slides << " slides, " << xml.size() << " bytes (" << packed.size()
        << " compressed): " << repaired << " of " << tries << " flips put right, "
        << total / tries * 1e3 << " ms a member on average, worst " << worst * 1e3 << " ms, "
        << tried / tries << " bits tried on average\n";
    return 0;
}

// For each flush setting, zeroes 2048 bytes from the middle of the compressed stream and times the
// resynchronisation. It then reports the slides recovered before and after the damage as a share
// of all slides.
int Resync(int slides, QTextStream& out) {
    const QByteArray xml = DeckContentXml(slides);
    // 0 is printed as never, the others as every N.
    for (const int per : {0, 10, 1}) {
        QByteArray packed = DeflateFlushingEvery(xml, per);
        const int start = packed.size() / 2;
        // Zeroing stops at the end of the data: a 3000-byte stream has bytes 1500 to 2999 zeroed.
        for (int i = 0; i < 2048 && start + i < packed.size(); ++i) packed[start + i] = '\0';
        QElapsedTimer timer;
        timer.start();
        const ResyncResult r = ResyncAfterDamage(packed, xml.size(), {}, kRun);
        const double ms = timer.nsecsElapsed() / 1e6;
        int later = 0;
        for (const QByteArray& run : r.laterRuns) later += WholePages(run);
        // Counts whole slides in the output up to the point of damage; a negative damageOutput
        // counts none.
        const int before = r.damageOutput >= 0 ? WholePages(xml.left(int(r.damageOutput))) : 0;
        out << slides << " slides, flush " << (per ? QString("every %1").arg(per) : "never")
            << ", 2048 zeroed bytes mid-stream: " << before << " before the damage + " << later
            << " later = " << 100.0 * (before + later) / slides << " %, " << ms << " ms\n";
    }
    return 0;
}

// Per round, times opening the package, walking its entries and extracting each into a temporary
// folder, then times salvage with and without the lost-header search. Each figure is the best over
// the rounds.
int Repair(const QString& path, int rounds, QTextStream& out) {
    const QString folder = QDir::tempPath() + "/salvage_bench_work";
    double extractBest = 1e30, withBest = 1e30, withoutBest = 1e30;
    // The same steps as the default, with the lost-header search removed.
    SalvageSteps without = DefaultSalvageSteps();
    without.findOrphans = nullptr;
    for (int i = 0; i < rounds; ++i) {
        QDir(folder).removeRecursively();
        platform::CreateFolder(folder);
        QElapsedTimer timer;
        timer.start();
        platform::ReadOnlyFile file;
        if (file.Open(path) != 0) return 1;
        std::vector<EntryInfo> entries;
        WalkEntries(file, kRun, [&](const EntryInfo& e) { entries.push_back(e); });
        for (const EntryInfo& e : entries) {
            QString output = e.name;
            CreateEntryFolders(folder, output, nullptr);
            ExtractEntry(e, folder, path, output);
        }
        extractBest = std::min(extractBest, timer.nsecsElapsed() / 1e9);
        // Both ways, in turn first, so the page cache favours neither.
        for (int k = 0; k < 2; ++k) {
            // Round 0 runs with the search first, round 1 runs without it first, and so on.
            const bool withSearch = (i + k) % 2 == 0;
            timer.restart();
            SalvagePackage(path, folder, kRun, withSearch ? DefaultSalvageSteps() : without);
            double& best = withSearch ? withBest : withoutBest;
            best = std::min(best, timer.nsecsElapsed() / 1e9);
        }
    }
    QDir(folder).removeRecursively();
    // The added cost is shown against the repair without the search: extraction 80 ms, salvage 20
    // ms without and 25 ms with give +5 %.
    const double base = extractBest + withoutBest;
    out << "scan+extract " << extractBest * 1e3 << " ms, salvage " << withoutBest * 1e3
        << " ms without / " << withBest * 1e3 << " ms with the lost-header search: +"
        << 100.0 * (withBest - withoutBest) / base << " % of the repair\n";
    return 0;
}

// Written both as the stored mimetype member and as the media type in the manifest.
const QByteArray kMediaType = "application/vnd.oasis.opendocument.presentation";

// Wraps body in an office root element named root, with the office namespace and version 1.3,
// after the XML declaration. Document("document-meta", "<office:meta/>") gives an
// office:document-meta element holding an empty office:meta.
QByteArray Document(const char* root, const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:" + QByteArray(root) +
           " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "office:version=\"1.3\">" +
           body + "</office:" + root + ">";
}

// A deck as LibreOffice writes it: a stored mimetype first, every other
// member deflated with a data descriptor, a picture, the central directory.
int Deck(const QString& out, int slides, bool zeroHeader) {
    PackageBuilder p;
    p.Stored("mimetype", kMediaType);
    p.DeflatedWithDescriptor("content.xml", DeckContentXml(slides));
    // Copied right after content.xml is added, so it holds that member's header and data offsets.
    const PackageBuilder::Placed content = p.Members().back();
    QByteArray styles;
    // Two hundred empty paragraph styles, P0 to P199, give styles.xml some size.
    for (int i = 0; i < 200; ++i)
        styles += "<style:style style:name=\"P" + QByteArray::number(i) + "\"/>";
    p.DeflatedWithDescriptor(
         "styles.xml", Document("document-styles", "<office:styles>" + styles + "</office:styles>"))
        .DeflatedWithDescriptor("meta.xml", Document("document-meta", "<office:meta/>"))
        .DeflatedWithDescriptor("settings.xml", Document("document-settings", "<office:settings/>"))
        .Stored("Pictures/1.png", PackageBuilder::Incompressible(20000))
        .DeflatedWithDescriptor(
            "META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"" +
                kMediaType + "\"/></manifest:manifest>")
        .CentralDirectory();
    QByteArray bytes = p.Bytes();
    if (zeroHeader) {
        // Everything from the local header up to the data, name included, is overwritten with
        // zeros in place, so the file keeps its size and every later offset stays right.
        const int header = int(content.dataOffset - content.headerOffset);
        bytes.replace(int(content.headerOffset), header, QByteArray(header, '\0'));
    }
    QFile file(out);
    // Returns 0 only when the file opens and every byte is written, otherwise 1.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
}

// Returns the upper median of a sorted copy: five values give the third smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: every "P" of the unclaimed bytes found with memchr, over the
// file mapped in and already in memory.
double MemchrPass(const QString& path, const std::vector<ByteRange>& ranges, size_t* found) {
    // Failing to open or map the file returns 0 seconds and leaves found untouched.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // MAP_POPULATE reads the pages in during the mapping, so the timer below covers only the
    // search; the mapping stays usable after the descriptor is closed next.
    void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return 0;
    QElapsedTimer timer;
    timer.start();
    *found = 0;
    for (const ByteRange& r : ranges) {
        const char* p = static_cast<const char*>(map) + r.begin;
        const char* end = static_cast<const char*>(map) + r.end;
        // Each hit is counted and the search resumes one byte past it, so every 'P' in each range
        // is counted once.
        while (const void* hit = std::memchr(p, 'P', size_t(end - p))) {
            ++*found;
            p = static_cast<const char*>(hit) + 1;
        }
    }
    const double s = timer.nsecsElapsed() / 1e9;
    ::munmap(map, size_t(size));
    return s;
}

// Builds the unclaimed stretches from the local headers and drops any that is a complete central
// directory. Each round then times the lost-header search by wall clock and by CPU time, followed
// by a memchr pass over the same stretches, and the medians are reported. Returns 1 when the file
// cannot be opened.
int Search(const QString& path, int rounds, QTextStream& out) {
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0) return 1;
    // The stretches the scan leaves between and around the members it meets.
    std::vector<ByteRange> free;
    int64_t at = 0;
    WalkLocalHeaders(file, kRun, [&](const LocalHeaderRecord& r) {
        // Unlike Scan, the gap ends at the header offset the walk reports, not at one worked out
        // from the name.
        if (r.headerOffset > at) free.push_back({at, r.headerOffset});
        at = std::max<int64_t>(at, int64_t(r.entry.dataOffset) + r.entry.compressedSize);
    });
    if (at < file.Size()) free.push_back({at, file.Size()});
    // As the repair does: an intact central directory is not searched.
    free.erase(std::remove_if(free.begin(), free.end(),
                              [&](const ByteRange& r) {
                                  return IsWholeCentralDirectory(file, r.begin, r.end);
                              }),
               free.end());
    int64_t bytes = 0;
    for (const ByteRange& r : free) bytes += r.end - r.begin;
    std::vector<double> searches, cpus, floors;
    std::vector<OrphanMember> found;
    size_t pees = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpu = std::clock();  // of every thread of the process
        found = FindOrphanMembers(file, free, {}, kRun);
        cpus.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
        searches.push_back(timer.nsecsElapsed() / 1e9);
        // The floor runs right after each search so both see the same load.
        floors.push_back(MemchrPass(path, free, &pees));
    }
    const double search = Median(searches), cpu = Median(cpus), floor = Median(floors);
    out << "unclaimed " << bytes << " bytes in " << free.size() << " stretches\n";
    out << "found";
    for (const OrphanMember& m : found) out << ' ' << m.name << '@' << m.dataOffset;
    out << "\nsearch-median-seconds " << QString::number(search, 'f', 4) << "\n";
    // The rate is in decimal megabytes: 50,000,000 bytes in 0.1 s print 500.
    out << "search-MB/s " << QString::number(bytes / search / 1e6, 'f', 0) << "\n";
    out << "search-cpu-seconds " << QString::number(cpu, 'f', 4) << " (all threads; "
        << QString::number(bytes / cpu / 1e6, 'f', 0) << " MB per CPU second)\n";
    out << "memchr-median-seconds " << QString::number(floor, 'f', 4) << " (" << pees
        << " P found)\n";
    out << "memchr-MB/s " << QString::number(bytes / floor / 1e6, 'f', 0) << "\n";
    // A value above 1 means the search is slower than the plain byte pass.
    out << "search-over-memchr " << QString::number(search / floor, 'f', 2) << "\n";
    return 0;
}

}  // namespace

// Commands that take a package or output path need it as the second argument. Rounds default to 5,
// slides default to 100 for bits and resync and to 12 for deck, and an unreadable number is raised
// to 1. Anything else prints the usage and exits with 2.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const QString what = args.value(1);
    if (what == "scan" && args.size() > 2)
        return Scan(args[2], std::max(1, args.value(3, "5").toInt()), out);
    if (what == "bits") return Bits(std::max(1, args.value(2, "100").toInt()), out);
    if (what == "repair" && args.size() > 2)
        return Repair(args[2], std::max(1, args.value(3, "5").toInt()), out);
    if (what == "resync") return Resync(std::max(1, args.value(2, "100").toInt()), out);
    if (what == "deck" && args.size() > 2)
        return Deck(args[2], std::max(1, args.value(3, "12").toInt()),
                    args.value(4) == "zero-header");
    if (what == "search" && args.size() > 2)
        return Search(args[2], std::max(1, args.value(3, "5").toInt()), out);
    QTextStream(stderr)
        << "usage: salvage_bench scan <package> [rounds] | bits [slides] | resync [slides] | "
           "repair <package> [rounds] | deck <out> [slides] [zero-header] | "
           "search <package> [rounds]\n";
    return 2;
}
