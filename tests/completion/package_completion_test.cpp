/*
 * Exercises CompletePackage, which takes an office package unpacked into a working folder and
 * completes it. It finds pictures that the XML documents reference but the folder lacks or holds
 * empty, and writes a placeholder PNG for each in a folder beside the working one. It also writes,
 * rebuilds or aligns META-INF/manifest.xml and writes the mimetype member when it is absent. Each
 * test fills a fresh temporary folder through the CompletionTest fixture and calls CompletePackage
 * on WorkArea::OfFolder. It then checks the CompletionResult flags, the files on disk, the
 * manifest as parsed by ReadManifest and the text of CompletionLogLine.
 */
#include "recovery/package_completion.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "recovery/work_area.h"

namespace {

// The package media type the tests expect whenever a mimetype member or manifest names no usable
// type of its own.
const char* kPresentation = "application/vnd.oasis.opendocument.presentation";

// Builds a content.xml with the office, draw and xlink namespaces declared; an empty version
// leaves out office:version entirely, which the absent_has_none case relies on.
QString Content(const QString& version, const QString& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"" +
           (version.isEmpty() ? QString() : " office:version=\"" + version + "\"") + ">" + body +
           "</office:document-content>";
}

// One draw:image element whose xlink:href is inserted unescaped, so callers control exact spelling
// such as a leading "./".
QString Image(const QString& href) {
    return "<draw:image xlink:href=\"" + href + "\"/>";
}

struct ManifestEntry {
    QString path, mediaType, version;
};
// Fields stay empty when the parsed manifest lacks them, so tests compare against "" to mean
// absent.
struct Manifest {
    QString version;
    std::vector<ManifestEntry> entries;
    // False until parsing reaches the end without error; an unopenable file also leaves it false.
    bool wellFormed = false;
};

// Parses a manifest with QXmlStreamReader, taking the root version only when the root is in the
// manifest namespace but taking file-entry elements by local name in any namespace.
Manifest ReadManifest(const QString& path) {
    QFile file(path);
    Manifest m;
    if (!file.open(QIODevice::ReadOnly)) return m;
    QXmlStreamReader reader(&file);
    const QString ns = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = reader.attributes();
        // Attribute lookups use the manifest namespace, so an unprefixed or differently bound
        // attribute reads as empty.
        if (reader.name() == QLatin1String("manifest") && reader.namespaceUri() == ns)
            m.version = a.value(ns, "version").toString();
        if (reader.name() == QLatin1String("file-entry"))
            m.entries.push_back({a.value(ns, "full-path").toString(),
                                 a.value(ns, "media-type").toString(),
                                 a.value(ns, "version").toString()});
    }
    // A truncated file ends with a premature-end error, so a cut manifest reads as not well
    // formed.
    m.wellFormed = !reader.hasError();
    return m;
}

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // The working folder is named like an unpacked talk.odp; its placeholder folder is this
        // path plus ".lost", as the first test checks.
        m_folder = m_root.filePath("talk.odp0");
        QDir().mkpath(m_folder);
    }
    // Creates parent folders first, so a nested name such as "Pictures/kept.png" also makes the
    // Pictures folder; a failed open fails the calling test.
    void Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_folder + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Returns "(missing)" for an unopenable file so that an absent file never compares equal to an
    // empty one.
    QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QTemporaryDir m_root;
    QString m_folder;
};

TEST_F(CompletionTest, ACutPackageGetsAManifestAndStandInsForItsLostPictures) {
    // The content references lost.png twice, once as "./Pictures/lost.png"; it must be reported
    // once, so the "./" form is treated as the same member.
    Write("mimetype", kPresentation);
    Write("content.xml", Content("1.3", Image("Pictures/kept.png") + Image("Pictures/lost.png") +
                                            Image("./Pictures/lost.png"))
                             .toUtf8());
    // Styles are scanned too, and empty.jpg is written with zero bytes below, so it counts as lost
    // although a member of that name exists.
    Write("styles.xml", Content("1.3", Image("./Pictures/empty.jpg")).toUtf8());
    Write("Pictures/kept.png", "\x89PNG recovered");
    Write("Pictures/empty.jpg", "");
    Write("Thumbnails/thumbnail.png", "thumb");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_TRUE(result.manifestRebuilt);
    // Order follows discovery: content.xml's picture before styles.xml's, with the duplicate
    // reference collapsed.
    EXPECT_EQ(result.lostPictures, QStringList({"Pictures/lost.png", "Pictures/empty.jpg"}));

    // The stand-ins live beside the working folder, under the pictures' names.
    const QString lost = WorkArea::OfFolder(m_folder).Placeholders();
    EXPECT_EQ(lost, m_folder + ".lost");
    const QByteArray placeholder = PlaceholderPicture();
    // The placeholder must begin with the PNG file signature, even when it replaces a .jpg name.
    ASSERT_TRUE(placeholder.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(Read(lost + "/Pictures/lost.png"), placeholder);
    EXPECT_EQ(Read(lost + "/Pictures/empty.jpg"), placeholder);
    EXPECT_FALSE(QFile::exists(m_folder + "/Pictures/lost.png"));
    // The zero-byte member is removed from the working folder, so the package holds only the
    // placeholder under that name.
    EXPECT_FALSE(QFile::exists(m_folder + "/Pictures/empty.jpg")) << "the empty member gives way";
    EXPECT_EQ(Read(m_folder + "/Pictures/kept.png"), "\x89PNG recovered");

    const Manifest m = ReadManifest(m_folder + "/META-INF/manifest.xml");
    ASSERT_TRUE(m.wellFormed);
    // Version 1.3 is carried over from the content's office:version.
    EXPECT_EQ(m.version, "1.3");
    ASSERT_FALSE(m.entries.empty());
    // The package itself is the first entry, "/", typed from the mimetype member.
    EXPECT_EQ(m.entries[0].path, "/");
    EXPECT_EQ(m.entries[0].mediaType, kPresentation);
    EXPECT_EQ(m.entries[0].version, "1.3");
    std::map<QString, QString> types;
    // Entry 0 is skipped because it was checked above; the map makes the comparison independent of
    // entry order.
    for (size_t i = 1; i < m.entries.size(); ++i) types[m.entries[i].path] = m.entries[i].mediaType;
    // Media types follow the extension: .xml gives text/xml, .png image/png, .jpg image/jpeg. Lost
    // pictures and the thumbnail are listed, while mimetype and the manifest itself are not.
    const std::map<QString, QString> want = {
        {"content.xml", "text/xml"},          {"styles.xml", "text/xml"},
        {"Pictures/kept.png", "image/png"},   {"Pictures/lost.png", "image/png"},
        {"Pictures/empty.jpg", "image/jpeg"}, {"Thumbnails/thumbnail.png", "image/png"}};
    EXPECT_EQ(types, want);

    // The log line names the original package path, not the working folder, and ends with "...."
    // and CRLF.
    EXPECT_EQ(
        CompletionLogLine("/talks/talk.odp", result),
        "/talks/talk.odp file is completed: manifest rebuilt, 2 lost picture(s) replaced by a "
        "placeholder....\r\n");
}

TEST_F(CompletionTest, AnIntactPackageIsLeftExactlyAsRecovered) {
    // This manifest has no "/" entry and no media types, yet it is left alone because it names
    // every member the document uses.
    const QByteArray manifest =
        "<?xml version=\"1.0\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"content.xml\"/>"
        "<manifest:file-entry manifest:full-path=\"Pictures/a.png\"/></manifest:manifest>";
    Write("mimetype", "application/vnd.oasis.opendocument.presentation");
    Write("META-INF/manifest.xml", manifest);
    Write("content.xml", Content("1.2", Image("Pictures/a.png")).toUtf8());
    Write("Pictures/a.png", "png");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_FALSE(result.Changed());
    // An unchanged result yields an empty log line, so nothing is logged for an intact package.
    EXPECT_EQ(CompletionLogLine("/t/talk.odp", result), "");
    EXPECT_EQ(Read(m_folder + "/META-INF/manifest.xml"), manifest);
    // No placeholder folder is created when no picture is lost.
    EXPECT_FALSE(QFile::exists(WorkArea::OfFolder(m_folder).Placeholders()));
    QStringList files;
    for (const QString& f :
         QDir(m_folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        files << f;
    // The expected order is by name ignoring case, and no file beyond the four written ones may
    // appear.
    EXPECT_EQ(files, QStringList({"content.xml", "META-INF", "mimetype", "Pictures"}));
}

// One row of the version table: a null mimetype means no mimetype member is written at all.
struct VersionCase {
    const char* name;
    QString officeVersion;
    QByteArray mimetype;
    QString wantVersion;
    QString wantRootType;
};

class ManifestVersionTest : public CompletionTest,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ManifestVersionTest, FollowsTheDocument) {
    const VersionCase& c = GetParam();
    // A null QByteArray, unlike an empty one, skips writing the member.
    if (!c.mimetype.isNull()) Write("mimetype", c.mimetype);
    Write("content.xml", Content(c.officeVersion, "").toUtf8());
    // The manifest is cut mid-tag in a foreign namespace, so CompletePackage has to rebuild it
    // rather than keep it.
    Write("META-INF/manifest.xml", "<manifest:manifest xmlns:manifest=\"urn:x\"><manifest:file-en");
    ASSERT_TRUE(CompletePackage(WorkArea::OfFolder(m_folder)).manifestRebuilt);
    const Manifest m = ReadManifest(m_folder + "/META-INF/manifest.xml");
    ASSERT_TRUE(m.wellFormed);
    EXPECT_EQ(m.version, c.wantVersion);
    ASSERT_FALSE(m.entries.empty());
    EXPECT_EQ(m.entries[0].version, c.wantVersion);
    EXPECT_EQ(m.entries[0].mediaType, c.wantRootType);
    // Neither the mimetype member nor the manifest may list itself among the entries.
    for (const ManifestEntry& e : m.entries) {
        EXPECT_NE(e.path, "mimetype");
        EXPECT_NE(e.path, "META-INF/manifest.xml");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestVersionTest,
    ::testing::Values(VersionCase{"v13", "1.3", kPresentation, "1.3", kPresentation},
                      VersionCase{"v12", "1.2", kPresentation, "1.2", kPresentation},
                      VersionCase{"v11_has_none", "1.1", kPresentation, "", kPresentation},
                      VersionCase{"absent_has_none", "", QByteArray(), "", kPresentation},
                      VersionCase{"odf_text_kept", "1.2", "application/vnd.oasis.opendocument.text",
                                  "1.2", "application/vnd.oasis.opendocument.text"},
                      VersionCase{"garbage_mimetype", "1.2", "\x01\x02zip", "1.2", kPresentation}),
    [](const auto& info) { return std::string(info.param.name); });

// Three hrefs that escape the folder: a parent-directory walk, a URL with a scheme and an absolute
// path. None may be counted as lost or get a placeholder.
TEST_F(CompletionTest, ReferencesThatLeadOutsideThePackageAreIgnored) {
    Write("content.xml", Content("1.2", Image("Pictures/../../../etc/evil.png") +
                                            Image("http://example.com/Pictures/x.png") +
                                            Image("/Pictures/abs.png"))
                             .toUtf8());
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_TRUE(result.lostPictures.isEmpty());
    // Nothing may be created above the working folder by following the ".." path.
    EXPECT_FALSE(QFile::exists(m_root.filePath("etc")));
    // The manifest is still rebuilt because the folder had none.
    EXPECT_TRUE(result.manifestRebuilt);
}

TEST_F(CompletionTest, ACutContentDocumentStillNamesItsPictures) {
    // The closing tag is 26 characters, so chopping 30 also takes "ame>" and leaves the file
    // ending in "<draw:fr".
    QByteArray content = Content("1.2", Image("Pictures/one.png") + "<draw:frame>").toUtf8();
    content.chop(30);  // cut inside the next element, as a broken download leaves it
    Write("content.xml", content);
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    // The scan is tolerant of truncated XML: references before the cut still count.
    EXPECT_EQ(result.lostPictures, QStringList({"Pictures/one.png"}));
}

// First run: one.png is absent but the whole manifest already names it, so the manifest stays byte
// for byte.
TEST_F(CompletionTest, AWholeManifestThatDoesNotNameAStandInIsRebuilt) {
    const QByteArray listing =
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"content.xml\"/>"
        "<manifest:file-entry manifest:full-path=\"Pictures/one.png\" "
        "manifest:media-type=\"image/png\"/></manifest:manifest>";
    Write("content.xml", Content("1.2", Image("Pictures/one.png")).toUtf8());
    Write("META-INF/manifest.xml", listing);
    EXPECT_FALSE(CompletePackage(WorkArea::OfFolder(m_folder))
                     .manifestRebuilt);  // it names the stand-in already
    EXPECT_EQ(Read(m_folder + "/META-INF/manifest.xml"), listing);

    // Office programs refuse a package holding a file its manifest does not name.
    Write("content.xml",
          Content("1.2", Image("Pictures/one.png") + Image("Pictures/two.png")).toUtf8());
    // Second run: two.png is now lost too and is not in the manifest, so the manifest is aligned
    // rather than rebuilt, with the new name added.
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    // Brought in line with the members, the stand-in among them.
    EXPECT_TRUE(result.manifestAligned);
    const Manifest manifest = ReadManifest(m_folder + "/META-INF/manifest.xml");
    QStringList paths;
    for (const ManifestEntry& e : manifest.entries) paths << e.path;
    EXPECT_TRUE(paths.contains("Pictures/two.png")) << paths.join(' ').toStdString();
}

// Peak resident memory of this process so far, in KiB.
long PeakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(CompletionTest, AHugeContentDocumentIsReadWithoutHoldingItInMemory) {
    // A damaged header can claim up to 4 GiB, and a few kilobytes of Deflate
    // data inflate to that much: the document is read as a stream.
    constexpr qint64 kPadding = 256 << 20;
    {
        QFile file(m_folder + "/content.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content("1.2", Image("Pictures/one.png")).toUtf8());
        const QByteArray zeros(1 << 20, '\0');
        for (qint64 done = 0; done < kPadding; done += zeros.size()) file.write(zeros);
    }
    // The limit below, 64L << 10 KiB, is 64 MiB: a quarter of the padding, so holding the file
    // whole would exceed it.
    const long before = PeakKib();
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_EQ(result.lostPictures, QStringList({"Pictures/one.png"}));
    EXPECT_LT(PeakKib() - before, 64L << 10) << "KiB more at the peak";
}

TEST_F(CompletionTest, AHugeTextRunIsNeverHeldInMemory) {
    // One text node of 256 MB before the picture: an XML reader would keep it whole.
    {
        QFile file(m_folder + "/content.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No namespaces are declared here, so the reference must be found without namespace-aware
        // parsing.
        file.write("<?xml version=\"1.0\"?><office:document-content office:version=\"1.2\"><t>");
        const QByteArray text(1 << 20, 'x');
        // 256 writes of 1 MiB make one 256 MiB text node before the picture reference.
        for (int i = 0; i < 256; ++i) file.write(text);
        file.write("</t>" + Image("Pictures/two.png").toUtf8() + "</office:document-content>");
    }
    const long before = PeakKib();
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    // A picture after the huge text node is still found.
    EXPECT_EQ(result.lostPictures, QStringList({"Pictures/two.png"}));
    EXPECT_LT(PeakKib() - before, 64L << 10) << "KiB more at the peak";
}

TEST_F(CompletionTest, ReferencesAreFoundAcrossBlockEdgesQuotedEitherWayAndDecoded) {
    // The search reads 1 MiB blocks: put a reference across each of the first edges.
    QByteArray content = "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"o\">";
    const QStringList hrefs = {"Pictures/edge1.png", "Pictures/edge2.png", "Pictures/edge3.png"};
    for (int edge = 1; edge <= 3; ++edge) {
        const QByteArray image = "<draw:image xlink:href=\"" + hrefs[edge - 1].toUtf8() + "\"/>";
        // cut is 9, 13 and 17 for edges 1 to 3.
        const int cut = 5 + 4 * edge;  // the edge falls inside the attribute name or value
        // Each image starts 12 + cut bytes before byte edge << 20. The edge therefore falls 21, 25
        // and 29 bytes into the element: edge 1 splits the name "xlink:href" between 'e' and 'f',
        // edge 2 splits the value after "P", and edge 3 splits it after "Pict".
        content += QByteArray((edge << 20) - cut - content.size() - 12, ' ');
        content += image;
    }
    // Spaces around '=', single quotes and an &amp; entity: the reported name must be the decoded
    // "Pictures/a&b.png".
    content += "<draw:image xlink:href = 'Pictures/a&amp;b.png'/></office:document-content>";
    Write("content.xml", content);
    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_EQ(result.lostPictures, hrefs + QStringList({"Pictures/a&b.png"}));
}

}  // namespace

namespace {

// A manifest written by another program that names a member the package
// lacks and misses one it holds is brought in line: the missing entry goes,
// the member is added, and every other entry is kept as written.
// The working folder keeps a member stored with UTF-8 name bytes one
// character per byte; the document names it as text. It is found, not taken
// for lost, and the manifest names it as the document does. A picture lost
// under such a name gets its stand-in under the same stored bytes.
TEST_F(CompletionTest, Utf8NamesAreFoundAndListedAsTheDocumentSpellsThem) {
    // Both names are built from UTF-8 bytes; the kept one is stored on disk under its Latin-1
    // reading, one character per byte.
    const QString kept = QString::fromUtf8("Pictures/caf\xC3\xA9.png");
    const QString lost = QString::fromUtf8("Pictures/\xE2\x82\xAC.png");
    Write("mimetype", kPresentation);
    Write("content.xml", Content("1.3", Image(kept) + Image(lost)).toUtf8());
    Write(QString::fromLatin1(kept.toUtf8()), "\x89PNG recovered");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_EQ(result.lostPictures, QStringList({lost}));
    // The placeholder for the lost euro name is stored under the same per-byte form as the kept
    // member.
    EXPECT_EQ(Read(WorkArea::OfFolder(m_folder).Placeholders() + '/' +
                   QString::fromLatin1(lost.toUtf8())),
              PlaceholderPicture());
    const Manifest m = ReadManifest(m_folder + "/META-INF/manifest.xml");
    ASSERT_TRUE(m.wellFormed);
    QStringList paths;
    for (const ManifestEntry& e : m.entries) paths << e.path;
    paths.sort();
    // The manifest spells both names as decoded text; sorting makes the check independent of entry
    // order.
    EXPECT_EQ(paths,
              QStringList({"/", "Pictures/caf\u00e9.png", "Pictures/\u20ac.png", "content.xml"}));
}

// A whole manifest that lists such a member as text is in line with the
// folder already: it is left as written.
TEST_F(CompletionTest, AManifestListingAUtf8NameIsLeftAsWritten) {
    const QString picture = QString::fromUtf8("Pictures/caf\xC3\xA9.png");
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"" +
        picture.toUtf8() + "\" manifest:media-type=\"image/png\"/></manifest:manifest>";
    Write("mimetype", "application/vnd.oasis.opendocument.presentation");
    Write("META-INF/manifest.xml", manifest);
    Write("content.xml", Content("1.2", Image(picture)).toUtf8());
    // The member is stored in the per-byte form while the manifest lists it as decoded text, and
    // the two must still match.
    Write(QString::fromLatin1(picture.toUtf8()), "\x89PNG recovered");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_FALSE(result.Changed());
    EXPECT_EQ(Read(m_folder + "/META-INF/manifest.xml"), manifest);
}

// A lost picture's stand-in goes in a folder that a recovered file has the
// name of: the package would hold a file and a folder of one name and would
// not open. The file moves aside to a name of its own, the manifest lists
// it there, and the log line says so.
TEST_F(CompletionTest, AFileInTheWayOfAStandInMovesAside) {
    Write("mimetype", "application/vnd.oasis.opendocument.presentation");
    Write("content.xml", Content("1.2", Image("Pictures/a.png")).toUtf8());
    // A file named Pictures blocks the Pictures folder that the lost picture's placeholder needs.
    Write("Pictures", "a member with the folder's name");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_EQ(result.lostPictures, QStringList({"Pictures/a.png"}));
    // The blocking file is renamed with a "~1" suffix, and no Pictures file remains in the working
    // folder.
    EXPECT_EQ(Read(m_folder + "/Pictures~1"), "a member with the folder's name");
    EXPECT_FALSE(QFile::exists(m_folder + "/Pictures"));
    EXPECT_EQ(Read(WorkArea::OfFolder(m_folder).Placeholders() + "/Pictures/a.png"),
              PlaceholderPicture());
    const Manifest m = ReadManifest(m_folder + "/META-INF/manifest.xml");
    QStringList paths;
    for (const ManifestEntry& e : m.entries) paths << e.path;
    paths.sort();
    // The manifest lists both the renamed file and the lost picture under Pictures.
    EXPECT_EQ(paths, QStringList({"/", "Pictures/a.png", "Pictures~1", "content.xml"}));
    EXPECT_EQ(
        CompletionLogLine("/t/talk.odp", result),
        "/t/talk.odp file is completed: manifest rebuilt, 1 lost picture(s) replaced by a "
        "placeholder, Pictures kept as Pictures~1 (a file and a folder had one name)....\r\n");
}

TEST_F(CompletionTest, AManifestIsBroughtInLineWithTheMembers) {
    Write("mimetype", "application/vnd.oasis.opendocument.presentation");
    // This manifest names gone.xml, which the folder lacks, and omits stray.txt, which it holds.
    Write(
        "META-INF/manifest.xml",
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"gone.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>");
    Write("content.xml", Content("1.2", "").toUtf8());
    Write("stray.txt", "added by an archiver");

    const CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_TRUE(result.manifestAligned);
    EXPECT_FALSE(result.manifestRebuilt);
    const Manifest manifest = ReadManifest(m_folder + "/META-INF/manifest.xml");
    QStringList paths;
    for (const ManifestEntry& e : manifest.entries) paths << e.path + " " + e.mediaType;
    // Kept entries stay in their written order with their media types. The added stray.txt comes
    // last with an empty media type, since .txt gets none.
    EXPECT_EQ(paths, QStringList({"/ application/vnd.oasis.opendocument.presentation",
                                  "content.xml text/xml", "stray.txt "}));
    // Aligning alone gives its own log wording, distinct from "manifest rebuilt".
    EXPECT_EQ(CompletionLogLine("/t/talk.odp", result),
              "/t/talk.odp file is completed: manifest brought in line with the members....\r\n");
}

TEST_F(CompletionTest, AMimetypeThatDidNotComeBackIsWrittenWithTheManifestsMediaType) {
    const QByteArray manifest =
        "<?xml version=\"1.0\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\"/></manifest:manifest>";
    Write("META-INF/manifest.xml", manifest);
    Write("content.xml", Content("1.2", QString()).toUtf8());
    CompletionResult result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_TRUE(result.mimetypeWritten);
    // With no mimetype member, the media type of the manifest's "/" entry is written as its
    // content, and the manifest stays untouched.
    EXPECT_EQ(Read(m_folder + "/mimetype"), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(Read(m_folder + "/META-INF/manifest.xml"), manifest);
    EXPECT_EQ(CompletionLogLine("/t/talk.odp", result),
              "/t/talk.odp file is completed: mimetype written....\r\n");
    // One that came back is left as it is; a manifest naming no media type
    // for the package gives a presentation's.
    result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_FALSE(result.mimetypeWritten);
    // Removing both the mimetype and the manifest leaves no media type to copy, so the
    // presentation type is written.
    QFile::remove(m_folder + "/mimetype");
    QFile::remove(m_folder + "/META-INF/manifest.xml");
    result = CompletePackage(WorkArea::OfFolder(m_folder));
    EXPECT_EQ(Read(m_folder + "/mimetype"), "application/vnd.oasis.opendocument.presentation");
}

}  // namespace
