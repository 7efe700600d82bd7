#include "recovery/salvage/salvage_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/default_content.h"
#include "recovery/entry_extraction.h"
#include "recovery/entry_scanner.h"
#include "recovery/member_records.h"
#include "recovery/repair_job.h"
#include "recovery/salvage/xml_salvage.h"
#include "recovery/work_area.h"
#include "support/content_fixture.h"
#include "support/one_row_repair.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";
const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.3\">"
    "<office:styles><style:style style:name=\"a\"/><style:style style:name=\"b\"/>"
    "<style:style style:name=\"c\"><style:text-properties/></style:style></office:styles>"
    "</office:document-styles>";
const QByteArray kMeta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.3\">"
    "<office:meta/></office:document-meta>";
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

constexpr int kSlides = 40;

// A deck laid out the way LibreOffice writes one: every compressed member
// with sizes 0 in its header and a data descriptor after its data,
// content.xml last. Its stream is flushed after every slide, so the bytes
// that decode to each whole slide are known.
struct Deck {
    ContentFixture content;
    QByteArray packed;
    std::vector<int> flushedAt;  // per slide, compressed bytes that decode to it
    int64_t contentHeader = 0;
    int64_t contentData = 0;
    QByteArray bytes;
    // The data offset of the compressed byte that follows slide `slide`.
    int64_t After(int slide) const { return contentData + flushedAt[size_t(slide - 1)]; }
    // The package with `count` zero bytes from just past slide `slide`.
    QByteArray ZeroedAfter(int slide, int count) const {
        QByteArray b = bytes;
        b.replace(int(After(slide) + 2), count, QByteArray(count, '\0'));
        return b;
    }
    // The package with content.xml's local header zeroed.
    QByteArray HeaderZeroed() const {
        QByteArray b = bytes;
        const int header = int(contentData - contentHeader);
        b.replace(int(contentHeader), header, QByteArray(header, '\0'));
        return b;
    }
};

// content.xml deflated as `packed`, its local header giving the length and
// CRC-32 of `text`, as a package written without descriptors has it.
LocalHeader ContentHeader(const QByteArray& text, const QByteArray& packed) {
    LocalHeader h;
    h.name = "content.xml";
    h.method = 8;
    h.crc = PackageBuilder::Crc32(text);
    h.compressedSize = uint32_t(packed.size());
    h.uncompressedSize = uint32_t(text.size());
    return h;
}

Deck LibreOfficeDeck(int level = 6) {
    Deck d;
    d.content = ContentXml(kSlides);
    d.packed = DeflateWithMarks(d.content.bytes, d.content.slideEnds, &d.flushedAt, level);
    PackageBuilder p;
    p.Stored("mimetype", kMime)
        .DeflatedWithDescriptor("styles.xml", kStyles)
        .DeflatedWithDescriptor("meta.xml", kMeta)
        .DeflatedWithDescriptor("META-INF/manifest.xml", kManifest);
    LocalHeader h;
    h.name = "content.xml";
    h.method = 8;
    h.flags = 8;
    p.Member(h, d.packed);
    d.contentHeader = p.Members().back().headerOffset;
    d.contentData = p.Members().back().dataOffset;
    p.Descriptor(PackageBuilder::Crc32(d.content.bytes), uint32_t(d.packed.size()),
                 uint32_t(d.content.bytes.size()));
    p.CentralDirectory();
    d.bytes = p.Bytes();
    return d;
}

class Salvage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }

    QString Write(const QByteArray& bytes, const QString& name = "talk.odp") {
        const QString path = tmp.Path(name);
        QFile::remove(path);
        WriteBytes(path, bytes);
        return path;
    }
    // What the repair of the view's one row kept of its slides.
    SalvageResult Repair(RecordingJobView& view, bool complete,
                         int64_t mostOutputPerByte = kMostOutputPerByte) {
        JobParams params{&control, &view};
        params.completePackages = complete;
        params.mostOutputPerByte = mostOutputPerByte;
        EXPECT_TRUE(BeginRepairRun(&params));
        OneWorkerRunner runner;
        return RunRepair(&params, &runner).at(0).salvage;
    }
    // The repair's scan and extraction, recording into `records` when given.
    void ScanAndExtract(const QString& path, MemberRecords* records) {
        RecordingJobView view({path});
        JobParams params{&control, &view};
        ASSERT_TRUE(BeginRepairRun(&params));
        ASSERT_EQ(ScanPackage(path, &params, nullptr, records), 1);
        ASSERT_EQ(platform::CreateFolder(GetWorkingRoot()), 0);
        ASSERT_EQ(platform::CreateFolder(Folder()), 0);
        ASSERT_EQ(ExtractEntries(Folder(), path, &params, nullptr, records), 1);
        control.SetProcessRunning(0);
    }
    QString Folder() const { return WorkArea::OfRow(tmp.Path("talk.odp"), 0).Folder(); }
    QByteArray Content() const { return ReadAll(Folder() + "/content.xml"); }
    QString Line(const QString& path, const QString& what) const {
        return path + " file is completed: " + what + "....\r\n";
    }

    PrivateTempDir tmp;
    JobControl control;
};

// The damage of each case and the slides the repair must keep of the 40.
struct Case {
    const char* name;
    std::function<QByteArray(const Deck&)> damage;
    int levelOfDeflate;
    QStringList slidesKept;
    SalvageResult::Slides state;
    const char* done;  // what the completion line says, or "" for no line
};

std::vector<Case> Cases() {
    return {
        {"IntactDeck", [](const Deck& d) { return d.bytes; }, 6, PageNames(1, kSlides),
         SalvageResult::Slides::Whole, ""},
        {"CutInsideSlide13", [](const Deck& d) { return d.bytes.left(int(d.After(12) + 9)); }, 6,
         PageNames(1, 12), SalvageResult::Slides::Salvaged,
         "content.xml salvaged, 12 slides kept, cut short at byte 2609, the file ends inside "
         "content.xml: any member after it is lost, its name with it"},
        {"CutRightAfterTheStreamBeforeItsDescriptor",
         [](const Deck& d) { return d.bytes.left(int(d.contentData + d.packed.size())); }, 6,
         PageNames(1, kSlides), SalvageResult::Slides::Whole,
         "content.xml inflated to the end of its stream, 40 slides kept"},
        {"ZeroedBlockAfterSlide25", [](const Deck& d) { return d.ZeroedAfter(25, 300); }, 6,
         PageNames(1, 25), SalvageResult::Slides::Salvaged, "content.xml salvaged, 25 slides kept"},
        {"ContentHeaderZeroed", [](const Deck& d) { return d.HeaderZeroed(); }, 6,
         PageNames(1, kSlides), SalvageResult::Slides::Whole,
         "content.xml found without its header, 40 slides kept"},
    };
}

// A package made of plausible local headers, each claiming the next 64 KiB:
// every one is a place a member could start, and each is read by every
// account of it. The readings stop at the budget, the members they did not
// get to are told as given up, and what was whole before them stays.
TEST_F(Salvage, ReadingsPastTheBudgetAreSkippedAndToldAsGivenUp) {
    const ContentFixture content = ContentXml(3);
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", content.bytes);
    LocalHeader h;
    h.name = "h.xml";
    h.compressedSize = h.uncompressedSize = 65536;
    for (int i = 0; i < 16000; ++i) p.Header(h);
    const QString path = Write(p.Bytes());
    RecordingJobView view({path});
    const SalvageResult result = Repair(view, true);

    EXPECT_TRUE(result.readingsRanOut);
    EXPECT_EQ(SlideNames(Content()), PageNames(1, 3));
    QString log;
    for (const auto& line : view.log) log += line.text;
    EXPECT_TRUE(log.contains("gave up: too many readings")) << log.toStdString();
}

// A picture of 1 MiB of zeros in a package of about 2 KiB, its CRC-32 wrong:
// salvage inflates it again, a thousand times the package. The default lets
// it; with at most 4 bytes per byte (a small package counts as 64 KiB) it is
// refused as a zip bomb, and told so with that multiple.
TEST_F(Salvage, ALowerBombRatioRefusesASmallBombAndSaysSo) {
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray packed = PackageBuilder::RawDeflate(zeros, 9);
    LocalHeader h;
    h.name = "Pictures/zeros.png";
    h.method = 8;
    h.crc = PackageBuilder::Crc32(zeros) ^ 1;
    h.compressedSize = uint32_t(packed.size());
    h.uncompressedSize = uint32_t(zeros.size());
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", ContentXml(2).bytes).Member(h, packed);
    p.CentralDirectory();
    ASSERT_LT(p.Size(), 4 << 10);
    const QString path = Write(p.Bytes());

    RecordingJobView plain({path});
    EXPECT_FALSE(Repair(plain, true).refusedAsBomb);

    RecordingJobView view({path});
    const SalvageResult result = Repair(view, true, 4);
    EXPECT_TRUE(result.refusedAsBomb);
    EXPECT_EQ(result.mostOutputPerByte, 4);
    QString log;
    for (const auto& line : view.log) log += line.text;
    EXPECT_TRUE(log.contains("refused as a zip bomb: it would write more than 4 times its own size"))
        << log.toStdString();
}

// A member the directory names that the readings never got to is told
// once, as given up (not also as one that could not be recovered).
TEST_F(Salvage, AMemberGivenUpIsToldOnceAsGivenUp) {
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", ContentXml(3).bytes);
    p.Deflated("later.xml", ContentXml(2).bytes);
    LocalHeader h;
    h.name = "h.xml";
    h.compressedSize = h.uncompressedSize = 65536;
    for (int i = 0; i < 16000; ++i) p.Header(h);
    p.CentralDirectory();
    QByteArray bytes = p.Bytes();
    const int64_t later = p.Members().at(2).headerOffset;
    bytes.replace(int(later), 4, QByteArray(4, '\0'));  // its header's signature gone
    const RowOutcome outcome = RepairOneRow(tmp.Path("talk.odp"), bytes, true);

    ASSERT_TRUE(outcome.salvage.gaveUp.contains("later.xml"))
        << outcome.salvage.gaveUp.join(" | ").toStdString();
    const QStringList lines = outcome.ledger.LossLines();
    EXPECT_EQ(lines.filter(QRegularExpression("^later\\.xml: ")),
              QStringList({"later.xml: gave up: too many readings"}));
}

TEST_F(Salvage, EachDamageKeepsTheSlidesItMust) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Deck deck = LibreOfficeDeck(c.levelOfDeflate);
        const QString path = Write(c.damage(deck));
        RecordingJobView view({path});
        const SalvageResult slides = Repair(view, true);

        EXPECT_EQ(SlideNames(Content()), c.slidesKept);
        EXPECT_EQ(slides.slides, c.state);
        if (c.state != SalvageResult::Slides::Lost) {
            EXPECT_EQ(slides.slidesKept, c.slidesKept.size());
        }
        QStringList lines;
        for (const auto& line : view.log) lines << line.text;
        if (QByteArray(c.done).isEmpty()) {
            EXPECT_FALSE(lines.join("").contains("file is completed"));
        } else {
            EXPECT_TRUE(lines.contains(Line(path, c.done))) << lines.join("").toStdString();
        }
        const bool redLine =
            lines.contains(path +
                           " slides could not be recovered: a one-slide document stands "
                           "in....\r\n");
        EXPECT_EQ(redLine, c.state == SalvageResult::Slides::Lost);
        if (c.state == SalvageResult::Slides::Lost) {
            EXPECT_EQ(Content(), DefaultContentDocument());
        }
        // The package's other members are whole, and never touched.
        EXPECT_EQ(ReadAll(Folder() + "/styles.xml"), kStyles);
        EXPECT_EQ(ReadAll(Folder() + "/META-INF/manifest.xml"), kManifest);

        // The repair ran on what its scan and extraction recorded; walking
        // the package and reading the files back comes to the same.
        const QByteArray kept = Content();
        RecordingJobView plain({path});
        Repair(plain, false);
        const SalvageResult reread = SalvagePackage(path, Folder(), [] { return true; });
        EXPECT_EQ(Content(), kept);
        EXPECT_EQ(reread.slides, slides.slides);
        EXPECT_EQ(reread.slidesKept, slides.slidesKept);
    }
}

// A file the extraction summed as it wrote it is not read back: a change
// made to it afterwards goes unseen. Without the records it is read, and the
// member written again.
TEST_F(Salvage, AFileTheExtractionSummedIsNotReadAgain) {
    const Deck deck = LibreOfficeDeck();
    const QString path = Write(deck.bytes);
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "with the records" : "without them");
        MemberRecords records;
        ScanAndExtract(path, recorded ? &records : nullptr);
        QByteArray changed = kStyles;
        changed.replace("name=\"a\"", "name=\"z\"");
        WriteBytes(Folder() + "/styles.xml", changed);

        const SalvageResult result = SalvagePackage(
            path, Folder(), [] { return true; }, recorded ? &records : nullptr);
        EXPECT_EQ(ReadAll(Folder() + "/styles.xml"), recorded ? changed : kStyles);
        EXPECT_EQ(result.slides, SalvageResult::Slides::Whole);
        EXPECT_EQ(SlideNames(Content()), PageNames(1, kSlides));
    }
}

// The kind of package the repair found stands while the checks change
// nothing in the folder; once they put a file there, they look again.
TEST_F(Salvage, TheKindIsLookedAtAgainOnlyWhereTheChecksChangedTheFolder) {
    const Deck deck = LibreOfficeDeck();
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "content.xml cut" : "intact");
        const QString path = Write(cut ? deck.bytes.left(int(deck.After(12) + 9)) : deck.bytes);
        MemberRecords records;
        ScanAndExtract(path, &records);
        records.presentation = false;  // as if the repair had found another kind
        const SalvageResult result = SalvagePackage(
            path, Folder(), [] { return true; }, &records);
        EXPECT_EQ(result.slides,
                  cut ? SalvageResult::Slides::Salvaged : SalvageResult::Slides::NotChecked);
        EXPECT_EQ(SlideNames(Content()), cut ? PageNames(1, 12) : PageNames(1, kSlides));
    }
}

// The slides the extraction counts in content.xml as it writes it are the
// ones the file holds, and the ones the checks count reading it back.
TEST_F(Salvage, TheSlidesCountedAsContentIsWrittenAreTheFilesOwn) {
    const QByteArray deck = ContentXml(kSlides).bytes;
    QByteArray noSlide = deck;  // as long, its pages renamed
    noSlide.replace("<draw:page ", "<draw:pages ").replace("</draw:page>", "</draw:pages>");
    const QByteArray small = ContentXml(1, 2).bytes;
    const struct {
        const char* name;
        QByteArray content;
        int slides;
        bool recorded;  // the count made in passing is the one taken
    } cases[] = {
        {"whole", deck, kSlides, true},
        {"cut inside the start tag of slide 13",
         deck.left(deck.indexOf("<draw:page ", ContentXml(kSlides).slideEnds[11]) + 14), 13, true},
        {"no slide", noSlide, 0, true},
        // Short and cut: the built-in document takes its place, then the
        // checks put the member back (its CRC-32 matches).
        {"replaced by the built-in document", small.left(small.indexOf("</draw:page>")), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = PackageBuilder::RawDeflate(c.content);
        const QString path = Write(PackageBuilder()
                                       .Stored("mimetype", kMime)
                                       .Member(ContentHeader(c.content, packed), packed)
                                       .DeflatedWithDescriptor("styles.xml", kStyles)
                                       .CentralDirectory()
                                       .Bytes());
        MemberRecords records;
        ScanAndExtract(path, &records);
        const auto written = records.written.constFind("content.xml");
        EXPECT_EQ(written != records.written.cend() ? written->slides : -1,
                  c.recorded ? c.slides : -1);
        const SalvageResult result = SalvagePackage(
            path, Folder(), [] { return true; }, &records);
        if (SlideNames(c.content) == QStringList{"<not well-formed>"}) {
            // Its CRC-32 matches, but it is cut: it is parsed all the same,
            // and mended (the open elements closed), with what may be lost said.
            EXPECT_EQ(result.mendedWithLoss, QStringList{"content.xml"});
            EXPECT_EQ(result.slides, SalvageResult::Slides::Salvaged);
            EXPECT_NE(SlideNames(ReadAll(Folder() + "/content.xml")),
                      QStringList{"<not well-formed>"});
            EXPECT_EQ(result.slidesKept, CountSlides(Folder() + "/content.xml"));
            continue;
        }
        EXPECT_EQ(ReadAll(Folder() + "/content.xml"), c.content);
        EXPECT_EQ(result.slides, SalvageResult::Slides::Whole);
        EXPECT_EQ(result.slidesKept, c.slides);
        EXPECT_EQ(CountSlides(Folder() + "/content.xml"), c.slides);

        ScanAndExtract(path, nullptr);
        const SalvageResult reread = SalvagePackage(path, Folder(), [] { return true; });
        EXPECT_EQ(reread.slides, result.slides);
        EXPECT_EQ(reread.slidesKept, result.slidesKept);
    }
}

// The stretches no member claims, as the search for lost members is handed
// them. An intact central directory is never among them.
std::vector<std::pair<int64_t, int64_t>> Unclaimed(const QString& path, const QString& folder,
                                                   const MemberRecords* records) {
    std::vector<std::pair<int64_t, int64_t>> seen;
    SalvageSteps steps;
    steps.findOrphans = [&seen](const platform::ReadOnlyFile&,
                                const std::vector<ByteRange>& unclaimed,
                                const std::function<bool()>&) {
        for (const ByteRange& r : unclaimed) seen.emplace_back(r.begin, r.end);
        return std::vector<FoundMember>{};
    };
    SalvagePackage(
        path, folder, [] { return true; }, records, steps);
    return seen;
}

// The end of the package the scan kept finds the central directory the
// checks found reading the package again, in a directory within the
// scan's last block, across its edge, or past what it keeps.
TEST_F(Salvage, TheScansEndOfThePackageShowsTheSameDirectory) {
    const ContentFixture content = ContentXml(3);
    PackageBuilder start;
    start.Stored("mimetype", kMime).Deflated("content.xml", content.bytes);
    const int64_t members = start.Size();
    const QByteArray intact = PackageBuilder(start).CentralDirectory().Bytes();
    // A stored picture that ends just short of the edge of the scan's
    // first block, the directory across it.
    const QByteArray picture = "Pictures/a.png";
    PackageBuilder edge(start);
    edge.Stored(picture, PackageBuilder::Incompressible(
                             int(int64_t(kScanBlockSize) - 100 - members - 30 - picture.size())));
    const int64_t edgeMembers = edge.Size();
    const QByteArray acrossTheEdge = edge.CentralDirectory().Bytes();
    QByteArray miscounted = intact;
    miscounted[miscounted.size() - 12] = 9;  // the end record's count of headers
    // Bytes no member explains after the last member, then the directory:
    // more than the scan keeps.
    const int garbage = int(kScanBlockSize) + 1000;
    const QByteArray withGarbage =
        PackageBuilder(start).Garbage(garbage).CentralDirectory().Bytes();
    const struct {
        const char* name;
        QByteArray bytes;
        int64_t directory;  // where it begins
        bool kept;          // the scan kept the bytes from the last member on
        std::vector<std::pair<int64_t, int64_t>> unclaimed;
    } cases[] = {
        {"intact", intact, members, true, {}},
        {"its directory across the edge of the scan's block", acrossTheEdge, edgeMembers, true, {}},
        {"a directory that miscounts its headers",
         miscounted,
         members,
         true,
         {{members, intact.size()}}},
        {"past what the scan keeps",
         withGarbage,
         members + garbage,
         false,
         {{members, withGarbage.size()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes);
        MemberRecords records;
        ScanAndExtract(path, &records);
        EXPECT_EQ(records.end.fileLength, c.bytes.size());
        EXPECT_EQ(!records.end.tail.empty() && records.end.tailOffset <= c.directory &&
                      records.end.tailOffset + int64_t(records.end.tail.size()) == c.bytes.size(),
                  c.kept);
        EXPECT_EQ(Unclaimed(path, Folder(), &records), c.unclaimed);
        ScanAndExtract(path, nullptr);
        EXPECT_EQ(Unclaimed(path, Folder(), nullptr), c.unclaimed);
    }
}

// Local headers that hold nothing claim their own bytes, however many follow
// each other; a header whose extra field took a hit claims none of the
// member it swallowed, so the search for lost members looks there.
TEST_F(Salvage, HeadersThatHoldNothingLeaveAMemberTheySwallowedUnclaimed) {
    const ContentFixture content = ContentXml(3);
    const int64_t styles = 30 + 10 + kStyles.size();  // the styles.xml member's bytes
    // `before` empty members, one that swallows `swallowed` bytes of
    // styles.xml with its extra length, `after` empty members.
    const auto package = [&](int before, int64_t swallowed, int after, int64_t* stylesAt) {
        PackageBuilder b;
        b.Stored("mimetype", kMime);
        for (int i = 0; i < before; ++i) b.Stored("e", "");
        LocalHeader liar;
        liar.name = "e";
        liar.extraLength = uint16_t(swallowed);
        b.Header(liar);
        *stylesAt = b.Size();
        b.Stored("styles.xml", kStyles);
        for (int i = 0; i < after; ++i) b.Stored("e", "");
        return b.Deflated("content.xml", content.bytes).Bytes();
    };
    const struct {
        const char* name;
        int before;
        int64_t swallowed;
        int after;
    } cases[] = {
        {"the whole member, in the middle of a run", 200, styles, 200},
        {"the whole member, first of a run", 0, styles, 200},
        {"the whole member, last of a run", 200, styles, 0},
        {"the member's start, the rest of it after the run", 200, 40, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t stylesAt = 0;
        const QString path = Write(package(c.before, c.swallowed, c.after, &stylesAt));
        const std::vector<std::pair<int64_t, int64_t>> unclaimed = {{stylesAt, stylesAt + styles}};
        MemberRecords records;
        ScanAndExtract(path, &records);
        EXPECT_EQ(Unclaimed(path, Folder(), &records), unclaimed);
        ScanAndExtract(path, nullptr);
        EXPECT_EQ(Unclaimed(path, Folder(), nullptr), unclaimed);
    }
    // Without the lie, nothing is left to search.
    const QByteArray intact = [&] {
        PackageBuilder b;
        b.Stored("mimetype", kMime);
        for (int i = 0; i < 400; ++i) b.Stored(i % 2 ? "e" : "d/", "");
        return b.Deflated("content.xml", content.bytes).Bytes();
    }();
    const QString path = Write(intact);
    MemberRecords records;
    ScanAndExtract(path, &records);
    EXPECT_EQ(records.emptyHeaders.size(), 1u);
    EXPECT_TRUE(Unclaimed(path, Folder(), &records).empty());
}

// What the scan kept of the package's end is what the checks look at: a
// change made to the package afterwards goes unseen, and an intact package
// is not opened again at all.
TEST_F(Salvage, AnIntactPackageIsNotOpenedAgainForItsDirectory) {
    const Deck deck = LibreOfficeDeck();
    const QString path = Write(deck.bytes);
    MemberRecords records;
    ScanAndExtract(path, &records);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(Unclaimed(path, Folder(), &records).empty());
    const SalvageResult result = SalvagePackage(
        path, Folder(), [] { return true; }, &records);
    EXPECT_EQ(result.slides, SalvageResult::Slides::Whole);
    EXPECT_EQ(result.slidesKept, kSlides);
}

TEST_F(Salvage, WithTheSwitchOffACutContentGivesWayToTheBuiltInDocumentAsBefore) {
    const Deck deck = LibreOfficeDeck();
    const QString path = Write(deck.bytes.left(int(deck.After(12) + 9)));
    RecordingJobView view({path});
    const SalvageResult slides = Repair(view, false);
    EXPECT_EQ(Content(), DefaultContentDocument());
    EXPECT_EQ(slides.slides, SalvageResult::Slides::NotChecked);
    for (const auto& line : view.log) EXPECT_FALSE(line.text.contains("completed:"));
}

// Stored blocks keep the text as it is, so one changed byte inflates to the
// recorded length: only the CRC-32 tells.
TEST_F(Salvage, ASilentlyWrongStreamIsNeverWrittenAsItIs) {
    const ContentFixture content = ContentXml(kSlides);
    QByteArray packed = PackageBuilder::RawDeflate(content.bytes, 0);
    // Slide 8 no longer closes: "</draw:page>" becomes "<!draw:page>".
    int at = -1;
    for (int i = 0; i < 8; ++i) at = packed.indexOf("</draw:page>", at + 1);
    ASSERT_GT(at, 0);
    packed[at + 1] = '!';
    QByteArray wrong = content.bytes;
    wrong[wrong.indexOf("</draw:page>", content.slideEnds[6]) + 1] = '!';

    const LocalHeader h = ContentHeader(content.bytes, packed);
    const QByteArray bytes = PackageBuilder()
                                 .Stored("mimetype", kMime)
                                 .Member(h, packed)
                                 .Deflated("META-INF/manifest.xml", kManifest)
                                 .Bytes();

    RecordingJobView plain({Write(bytes)});
    Repair(plain, false);
    EXPECT_EQ(Content(), wrong);  // the specified path writes what the stream gave

    RecordingJobView view({Write(bytes)});
    const SalvageResult slides = Repair(view, true);
    // The stream is stored: past the broken slide its bytes are the file's
    // own, so the later slides come back.
    EXPECT_EQ(SlideNames(Content()), PageNames(1, 7) + PageNames(9, kSlides));
    EXPECT_EQ(slides.slides, SalvageResult::Slides::Salvaged);
    EXPECT_EQ(slides.slidesFromLaterRuns, kSlides - 8);
}

TEST_F(Salvage, OtherXmlMembersAreSalvagedOrLeftOutButNeverWrittenBroken) {
    const ContentFixture content = ContentXml(3);
    LocalHeader meta;  // stored, no CRC recorded, cut inside its only element
    meta.name = "meta.xml";
    const QByteArray cutMeta = kMeta.left(kMeta.indexOf("<office:meta/>") + 5);
    meta.compressedSize = meta.uncompressedSize = uint32_t(cutMeta.size());
    const QByteArray bytes = PackageBuilder()
                                 .Stored("mimetype", kMime)
                                 .Deflated("content.xml", content.bytes)
                                 .Member(meta, cutMeta)
                                 .DeflatedWithDescriptor("styles.xml", kStyles, false)
                                 .Bytes();
    // Cut inside the third style: the first two stand.
    const int cut = bytes.size() - 12;
    const QString path = Write(bytes.left(cut));
    RecordingJobView view({path});
    const SalvageResult slides = Repair(view, true);

    EXPECT_EQ(SlideNames(Content()), PageNames(1, 3));
    EXPECT_EQ(slides.slides, SalvageResult::Slides::Whole);
    // meta.xml, cut inside its only element, is mended by closing it; what
    // was cut off may be lost.
    EXPECT_TRUE(platform::PathExists(Folder() + "/meta.xml"));
    const QByteArray styles = ReadAll(Folder() + "/styles.xml");
    EXPECT_TRUE(styles.startsWith(kStyles.left(kStyles.indexOf("<style:style style:name=\"b\"/>"))))
        << styles.toStdString();
    EXPECT_TRUE(styles.endsWith("</office:styles></office:document-styles>"));
    EXPECT_NE(SlideNames(styles), QStringList{"<not well-formed>"});
    QStringList lines;
    for (const auto& line : view.log) lines << line.text;
    EXPECT_TRUE(lines.contains(Line(path,
                                    "styles.xml salvaged, meta.xml mended (some of it may be "
                                    "lost), 3 slides kept, cut short at byte " +
                                        QString::number(cut) +
                                        ", the file ends inside styles.xml: any member after "
                                        "it is lost, its name with it, manifest rebuilt")))
        << lines.join("").toStdString();
}

// LibreOffice writes Configurations2/accelerator/current.xml empty in every
// package, and opens it so. An XML member whose header records it as empty
// is kept as it was, even when the sweep for broken XML runs; one recorded
// with bytes that did not come back is not.
TEST_F(Salvage, AnXmlMemberRecordedEmptyIsKeptAsItWas) {
    const ContentFixture content = ContentXml(3);
    LocalHeader lost;  // records 40 bytes, but the file holds none of them
    lost.name = "settings.xml";
    lost.method = 8;
    lost.crc = 0x12345678;
    lost.compressedSize = 40;
    lost.uncompressedSize = 40;
    const QByteArray bytes = PackageBuilder()
                                 .Stored("mimetype", kMime)
                                 .Deflated("Configurations2/accelerator/current.xml", "")
                                 .Member(lost, QByteArray(40, '\0'))
                                 .Deflated("content.xml", content.bytes)
                                 .Bytes();
    const QString path = Write(bytes);
    RecordingJobView view({path});
    Repair(view, true);

    EXPECT_EQ(SlideNames(Content()), PageNames(1, 3));
    const QString empty = Folder() + "/Configurations2/accelerator/current.xml";
    EXPECT_TRUE(platform::FileExists(empty));
    EXPECT_EQ(ReadAll(empty), QByteArray());
    EXPECT_FALSE(platform::PathExists(Folder() + "/settings.xml"));
}

}  // namespace

namespace {

// The deeper searches plug in through SalvageSteps; these stand-ins check
// what the runner hands them and that it uses what they give back.
class DeepSteps : public Salvage {
protected:
    SalvageResult Run(const QByteArray& bytes, const SalvageSteps& steps) {
        const QString path = Write(bytes);
        RecordingJobView view({path});
        Repair(view, false);  // the specified path only; salvage is run here by hand
        return SalvagePackage(
            path, Folder(), [] { return true; }, steps);
    }
};

TEST_F(DeepSteps, LaterRunsAddTheirWholeSlidesAfterThePrefix) {
    const Deck deck = LibreOfficeDeck();
    const QByteArray bytes = deck.ZeroedAfter(10, 200);
    DamagedStream seen;
    SalvageSteps steps;
    steps.resync = [&](const platform::ReadOnlyFile&, const DamagedStream& member,
                       const std::function<bool()>&) {
        seen = member;
        // The text from inside slide 30 to the end, as a resync would give it.
        const int from = deck.content.slideEnds[28] + 15;
        LaterRuns later;
        later.runs = {deck.content.bytes.mid(from)};
        return later;
    };
    const SalvageResult result = Run(bytes, steps);
    EXPECT_EQ(seen.name, "content.xml");
    EXPECT_EQ(seen.dataOffset, deck.contentData);
    // The sizes and CRC-32 of its descriptor.
    EXPECT_TRUE(seen.recorded.Complete());
    EXPECT_EQ(seen.recorded.size, uint64_t(deck.content.bytes.size()));
    EXPECT_EQ(seen.recorded.crc, PackageBuilder::Crc32(deck.content.bytes));
    EXPECT_GE(seen.goodInput, deck.flushedAt[9]);
    EXPECT_EQ(SlideNames(Content()), PageNames(1, 10) + PageNames(31, kSlides));
    EXPECT_EQ(result.slidesKept, 20);
    EXPECT_EQ(result.slidesFromLaterRuns, 10);
}

// Folder entries, an empty member and the central directory hold no lost
// member: an intact package has no bytes to search. A stretch that is not
// what it seems still is searched.
TEST_F(DeepSteps, OnlyBytesNoEntryExplainsAreSearched) {
    const ContentFixture content = ContentXml(3);
    PackageBuilder p;
    p.Stored("mimetype", kMime)
        .Folder("Configurations2/toolpanel/")
        .Folder("Configurations2/statusbar/")
        .Stored("Configurations2/empty.txt", "")
        .DeflatedWithDescriptor("content.xml", content.bytes)
        .Folder("Configurations2/floater/");
    const int64_t directory = p.Bytes().size();
    p.CentralDirectory();
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "bytes hidden before the directory" : "intact");
        QByteArray bytes = p.Bytes();
        if (hidden) bytes.insert(int(directory), QByteArray(40, 'x'));
        std::vector<ByteRange> offered;
        SalvageSteps steps;
        steps.findOrphans = [&](const platform::ReadOnlyFile&,
                                const std::vector<ByteRange>& unclaimed,
                                const std::function<bool()>&) {
            offered = unclaimed;
            return std::vector<FoundMember>{};
        };
        const SalvageResult result = Run(bytes, steps);
        EXPECT_EQ(result.slides, SalvageResult::Slides::Whole);
        if (hidden) {
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_EQ(offered[0].begin, directory);
            EXPECT_EQ(offered[0].end, bytes.size());
        } else {
            EXPECT_TRUE(offered.empty());
        }
    }
}

// Bytes no member claims are searched only when something is lost: a
// member the central directory names that did not come back whole, one of
// the members every OpenDocument package holds, or the directory itself.
TEST_F(DeepSteps, UnclaimedBytesAreSearchedOnlyWhenSomethingIsMissing) {
    const ContentFixture content = ContentXml(3);
    const QByteArray picture = PackageBuilder::Incompressible(600);
    // Garbage in front, then a whole package; `leave` names a member left out.
    const auto package = [&](const QByteArray& leave) {
        PackageBuilder p;
        p.Garbage(4000).Stored("mimetype", kMime).Folder("Pictures/");
        const std::pair<QByteArray, QByteArray> members[] = {{"content.xml", content.bytes},
                                                             {"styles.xml", kStyles},
                                                             {"meta.xml", kMeta},
                                                             {"settings.xml", kMeta},
                                                             {"META-INF/manifest.xml", kManifest}};
        for (const auto& [name, bytes] : members)
            if (name != leave) p.DeflatedWithDescriptor(name, bytes);
        p.Stored("Pictures/a.png", picture).Stored("empty.txt", "");
        return p;
    };
    const PackageBuilder whole = package({});
    const auto placed = [&](const QByteArray& name) {
        for (const PackageBuilder::Placed& m : whole.Members())
            if (m.name == name) return m;
        return PackageBuilder::Placed{};
    };
    const auto zeroed = [](QByteArray bytes, int64_t at, int count) {
        bytes.replace(int(at), count, QByteArray(count, '\0'));
        return bytes;
    };
    const QByteArray intact = PackageBuilder(whole).CentralDirectory().Bytes();
    const struct {
        const char* name;
        QByteArray bytes;
        bool searched;
    } cases[] = {
        {"nothing missing", intact, false},
        {"no central directory", whole.Bytes(), true},
        // Without the directory, which would name it and say where it is.
        {"a named picture's header damaged",
         zeroed(whole.Bytes(), placed("Pictures/a.png").headerOffset, 4), true},
        {"styles.xml damaged", zeroed(intact, placed("styles.xml").dataOffset + 3, 8), true},
        {"settings.xml absent", PackageBuilder(package("settings.xml")).CentralDirectory().Bytes(),
         true},
        {"an Office Open XML package",
         PackageBuilder()
             .Garbage(4000)
             .DeflatedWithDescriptor("[Content_Types].xml", "<Types/>")
             .DeflatedWithDescriptor("ppt/presentation.xml", "<p:presentation/>")
             .CentralDirectory()
             .Bytes(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool searched = false;
        SalvageSteps steps;
        steps.findOrphans = [&](const platform::ReadOnlyFile&,
                                const std::vector<ByteRange>& unclaimed,
                                const std::function<bool()>&) {
            searched = true;
            EXPECT_FALSE(unclaimed.empty());
            EXPECT_EQ(unclaimed.front().begin, 0);  // the garbage in front
            return std::vector<FoundMember>{};
        };
        Run(c.bytes, steps);
        EXPECT_EQ(searched, c.searched);
    }
}

TEST_F(DeepSteps, AFoundMemberStandsInForOneWhoseHeaderIsGone) {
    const Deck deck = LibreOfficeDeck();
    // Without the directory, which would name the member and say where it is.
    QByteArray bytes = deck.HeaderZeroed();
    bytes.truncate(int(bytes.indexOf("PK\x01\x02", int(deck.contentData))));
    std::vector<ByteRange> offered;
    SalvageSteps steps;
    steps.findOrphans = [&](const platform::ReadOnlyFile&, const std::vector<ByteRange>& unclaimed,
                            const std::function<bool()>&) {
        offered = unclaimed;
        FoundMember f;
        f.name = "content.xml";
        f.dataOffset = deck.contentData;
        f.dataEnd = deck.contentData + deck.packed.size();
        return std::vector<FoundMember>{f};
    };
    const SalvageResult result = Run(bytes, steps);
    ASSERT_FALSE(offered.empty());
    EXPECT_LE(offered.back().begin, deck.contentHeader);
    EXPECT_GE(offered.back().end, deck.contentData + deck.packed.size());
    EXPECT_EQ(SlideNames(Content()), PageNames(1, kSlides));
    EXPECT_EQ(result.foundWithoutHeader, QStringList{"content.xml"});
    EXPECT_EQ(result.slides, SalvageResult::Slides::Whole);
}

TEST_F(DeepSteps, ABitRepairIsTakenOnlyWhenItGivesTheRecordedCrc) {
    const ContentFixture content = ContentXml(12);
    QByteArray packed = PackageBuilder::RawDeflate(content.bytes, 0);
    packed[packed.indexOf("</draw:page>") + 1] = '!';
    const LocalHeader h = ContentHeader(content.bytes, packed);
    const QByteArray bytes = PackageBuilder().Stored("mimetype", kMime).Member(h, packed).Bytes();

    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right bytes" : "wrong bytes");
        SalvageSteps steps;
        steps.repairBit = [&](const platform::ReadOnlyFile&, const DamagedStream& member,
                              const std::function<bool()>&, const ByteSink& sink) {
            EXPECT_TRUE(member.recorded.Complete());
            QByteArray give = content.bytes;
            if (!right) give[give.size() - 3] = 'X';  // claims success with other bytes
            return sink(give.constData(), give.size());
        };
        const SalvageResult result = Run(bytes, steps);
        if (right) {
            EXPECT_EQ(Content(), content.bytes);
            EXPECT_EQ(result.putRight, QStringList{"content.xml"});
        } else {
            // Slide 1 broke, so cut back none is whole; mended, the parser's
            // recovery keeps the slides, and says that some may be lost.
            EXPECT_NE(Content(), DefaultContentDocument());
            EXPECT_NE(SlideNames(Content()), QStringList{"<not well-formed>"});
            EXPECT_EQ(result.mendedWithLoss, QStringList{"content.xml"});
            EXPECT_EQ(result.slides, SalvageResult::Slides::Salvaged);
            EXPECT_TRUE(result.putRight.isEmpty());
        }
    }
}

}  // namespace

namespace {

TEST_F(DeepSteps, AResyncCanSayWhereTheTrustedPrefixEnds) {
    // One letter of slide 9 changed: the stream ends at its length, only the
    // CRC-32 tells, and the text still reads as XML.
    const ContentFixture content = ContentXml(12);
    QByteArray packed = PackageBuilder::RawDeflate(content.bytes, 0);
    const int at = packed.indexOf("Slide 9 ") + 2;
    packed[at] = packed[at] == 'x' ? 'y' : 'x';
    const LocalHeader h = ContentHeader(content.bytes, packed);
    const QByteArray bytes = PackageBuilder().Stored("mimetype", kMime).Member(h, packed).Bytes();

    SalvageSteps steps;
    steps.resync = [&](const platform::ReadOnlyFile&, const DamagedStream&,
                       const std::function<bool()>&) {
        LaterRuns later;
        later.prefixEnd = content.slideEnds[7] + 20;  // inside slide 9
        later.runs = {content.bytes.mid(content.slideEnds[9] - 30)};
        return later;
    };
    const SalvageResult result = Run(bytes, steps);
    EXPECT_EQ(SlideNames(Content()), PageNames(1, 8) + PageNames(11, 12));
    EXPECT_EQ(result.slides, SalvageResult::Slides::Salvaged);

    // Without a resync the whole text stands: it is well-formed, only not what was written.
    Run(bytes, SalvageSteps());
    EXPECT_EQ(SlideNames(Content()), PageNames(1, 12));
}

}  // namespace

namespace {

TEST_F(DeepSteps, AStopEndsEverySearchAndStillLeavesNoBrokenXml) {
    const Deck deck = LibreOfficeDeck();
    const QByteArray bytes = deck.ZeroedAfter(10, 200);
    const QString path = Write(bytes);
    RecordingJobView view({path});
    Repair(view, false);
    int asked = 0;
    SalvageSteps steps;
    steps.resync = [&](const platform::ReadOnlyFile&, const DamagedStream&,
                       const std::function<bool()>&) {
        ++asked;
        return LaterRuns();
    };
    const SalvageResult result = SalvagePackage(
        path, Folder(), [] { return false; }, steps);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(result.slides, SalvageResult::Slides::Lost);
    EXPECT_EQ(Content(), DefaultContentDocument());
    for (const QString& name : Tree(Folder())) {
        if (!name.endsWith(".xml")) continue;
        EXPECT_NE(SlideNames(ReadAll(Folder() + '/' + name)), QStringList{"<not well-formed>"})
            << name.toStdString();
    }
}

}  // namespace
