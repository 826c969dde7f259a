// The built programs: the screenshot program run on workbooks (it answers
// the "Source Data Type" question with the kind the file is, renders the
// opened test, and shows a damaged copy refused while the test stays open;
// what is expected comes from the fixture generator's own record), and the
// credits page held against the libraries the program is linked with, as
// the dynamic linker and readelf see them.

#include "QuorinResources.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject expectedFor(const QString &fixture)
{
    QFile file(TestSupport::testDataPath(QStringLiteral("/workbooks/expected.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(fixture).toObject();
}

// The titles file's value for a picture ("name: value"); a null string when
// the picture has no line.
QString titleOf(const QStringList &lines, const QString &picture)
{
    const QString prefix = picture + QStringLiteral(": ");
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// What a tool prints, or a null string when it could not run.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The shared libraries a file names as needed (its own dynamic section).
QStringList needed(const QString &file)
{
    static const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    QStringList names;
    auto it = entry.globalMatch(run(QStringLiteral("readelf"), {QStringLiteral("-d"), file}));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// Where the dynamic linker finds each library of a program, by name.
QHash<QString, QString> resolved(const QString &program)
{
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\S+) => (\S+))"),
                                         QRegularExpression::MultilineOption);
    QHash<QString, QString> paths;
    auto it = line.globalMatch(run(QStringLiteral("ldd"), {program}));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        paths.insert(match.captured(1), match.captured(2));
    }
    return paths;
}

// The credits entry each linked library belongs to, by the start of its
// name; an empty entry marks a library of this project or of a checking
// build, which the credits do not list. A library missing here fails the
// test: it needs an entry on the page and a row here.
struct Component {
    const char *library;
    const char *entry;
    bool followed; // its own needs are ours to credit too
};
const Component COMPONENTS[] = {
    {"libfitwell.so", "", true},
    {"libpeakwise.so", "", true},
    {"libasan.so", "", false},
    {"libubsan.so", "", false},
    {"libtsan.so", "", false},
    // Qt credits what it uses itself; the page links to that list.
    {"libQt6", "Qt", false},
    // The OpenGL dispatch libraries Qt Gui links: the sanitizer build names
    // them for the program itself.
    {"libGLX.so", "Qt", false},
    {"libOpenGL.so", "Qt", false},
    {"libz.so", "zlib", true},
    {"libminizip.so", "minizip", true},
    {"libxlsxwriter.so", "libxlsxwriter", true},
    {"libfreexl.so", "FreeXL", true},
    {"libsleef.so", "SLEEF", true},
    {"libcrypto.so", "OpenSSL", true},
    {"libstdc++.so", "GCC runtime libraries", false},
    {"libgcc_s.so", "GCC runtime libraries", false},
    {"libc.so", "GNU C Library", false},
    {"libm.so", "GNU C Library", false},
    {"ld-linux", "GNU C Library", false},
};

const Component *componentOf(const QString &library)
{
    for (const Component &component : COMPONENTS) {
        if (library.startsWith(QLatin1String(component.library)))
            return &component;
    }
    return nullptr;
}

} // namespace

class tst_Programs : public QObject
{
    Q_OBJECT

private slots:
    void workbook_data();
    void workbook();
    void creditsNameWhatIsLinked();
};

void tst_Programs::workbook_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("kind");
    QTest::newRow("Bio-Plex export") << "bioplex_types.xlsx" << "bioplex";
    QTest::newRow("generic input template") << "generic_96.xlsx" << "generic";
}

void tst_Programs::workbook()
{
    QFETCH(QString, fixture);
    QFETCH(QString, kind);
    const QJsonObject expected = expectedFor(fixture);
    QVERIFY(expected.value(QStringLiteral("ok")).toBool());
    QCOMPARE(expected.value(QStringLiteral("kind")).toString(), kind);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A copy, so the damaged file the program writes has a folder of its own
    // and the title names a path known here.
    const QString input = folder.filePath(fixture);
    QVERIFY(QFile::copy(TestSupport::testDataPath(QStringLiteral("/workbooks/")) + fixture, input));
    const QString out = folder.filePath(QStringLiteral("pictures"));

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(BuildPaths::targetFile("screenshots"), {out, input});
    // No limit of its own: CTest's time-out ends a hang, and a busy machine
    // only makes the run slower.
    QVERIFY(program.waitForFinished(-1));
    const QByteArray output = program.readAll();
    // The end of the output holds the reason (a sanitizer's report, the
    // failing step); the start is start-up chatter.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             (QByteArray("exit code ") + QByteArray::number(program.exitCode()) + ", last output:\n"
              + output.right(6000))
                 .constData());

    const QStringList pictures = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
    // The question answered with the file's kind, the opened test, the
    // refusal of the damaged copy; no box the program did not expect.
    QVERIFY2(pictures.contains(QStringLiteral("03a-source-data-type-") + kind + QStringLiteral(".png")),
             qPrintable(pictures.join(QLatin1Char(' '))));
    for (const char *name : {"04-results-tab.png", "04b-results-plate-96.png", "04f-damaged-file-refused.png",
                             "04g-after-damaged-file.png", "16-close-question.png"})
        QVERIFY2(pictures.contains(QLatin1String(name)), name);
    QCOMPARE(pictures.filter(QStringLiteral("unexpected-")), QStringList());
    // One kind read the file: no second rendering.
    QCOMPARE(pictures.filter(QStringLiteral("04h-")), QStringList());

    QFile titlesFile(QDir(out).filePath(QStringLiteral("titles.txt")));
    QVERIFY(titlesFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList titles = QString::fromUtf8(titlesFile.readAll()).split(QLatin1Char('\n'));
    // An import is untitled and unsaved; the damaged copy leaves it as it was.
    const QString opened = QStringLiteral("Untitled Test Results (") + input + QStringLiteral(")*");
    QCOMPARE(titleOf(titles, QStringLiteral("04-results-tab")), opened);
    QCOMPARE(titleOf(titles, QStringLiteral("04g-after-damaged-file")), opened);
    QCOMPARE(titleOf(titles, QStringLiteral("04f-damaged-file-refused")), QStringLiteral("Error loading file"));

    // The grouped wells the window shows are those the workbook laid out.
    QStringList expectedWells;
    const QJsonObject groups = expected.value(QStringLiteral("groups")).toObject();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        for (const QJsonValue &well : it.value().toArray())
            expectedWells << well.toString();
    }
    const QStringList wellLines = titles.filter(QStringLiteral("04-results-tab grouped wells of "));
    QCOMPARE(wellLines.size(), 1);
    QStringList shownWells = wellLines.first().section(QStringLiteral(": "), 1).split(QLatin1Char(' '),
                                                                                    Qt::SkipEmptyParts);
    expectedWells.sort();
    shownWells.sort();
    QCOMPARE(shownWells, expectedWells);
}

// Every library the program loads for itself or for the libraries it links
// (Qt aside, which credits its own) has its entry on the credits page, with
// a licence and an address; every entry stands for something linked or
// built in.
void tst_Programs::creditsNameWhatIsLinked()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty(),
             "readelf (binutils, installed with g++) reads the libraries the program names");
    const QString program = BuildPaths::targetFile("quorin");
    QHash<QString, QString> paths = resolved(program);
    paths.insert(resolved(BuildPaths::targetFile("quorin-xls-reader")));
    QVERIFY2(!paths.isEmpty(), "ldd found no libraries of the program");

    QSet<QString> wanted;
    QStringList qtModules;
    QStringList unknown;
    // The .xls helper ships beside the program and links FreeXL for it.
    QStringList queue = {program, BuildPaths::targetFile("fitwell"), BuildPaths::targetFile("peakwise"),
                         BuildPaths::targetFile("quorin-xls-reader")};
    QSet<QString> seen(queue.cbegin(), queue.cend());
    while (!queue.isEmpty()) {
        const QString file = queue.takeFirst();
        const QStringList names = needed(file);
        QVERIFY2(!names.isEmpty(), qPrintable(file + QStringLiteral(" names no libraries")));
        for (const QString &name : names) {
            const Component *component = componentOf(name);
            if (!component) {
                unknown << name + QStringLiteral(" (needed by ") + QFileInfo(file).fileName() + QLatin1Char(')');
                continue;
            }
            if (*component->entry)
                wanted.insert(QLatin1String(component->entry));
            if (name.startsWith(QLatin1String("libQt6")))
                qtModules << name.mid(6).section(QLatin1Char('.'), 0, 0);
            const QString path = paths.value(name);
            if (component->followed && !path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                queue << path;
            }
        }
    }
    unknown.removeDuplicates();
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("linked but not credited: ") + unknown.join(", ")));

    // Built in: the fonts of the resources.
    initQuorinResources();
    const QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts) {
        QVERIFY2(font.startsWith(QLatin1String("Lato-")), qPrintable(font + QStringLiteral(" has no credits entry")));
        wanted.insert(QStringLiteral("Lato"));
    }

    QFile pageFile(QStringLiteral(":/html/credits.html"));
    QVERIFY(pageFile.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(pageFile.readAll());
    static const QRegularExpression item(QStringLiteral(R"(<dt>(.*?)</dt>\s*<dd>(.*?)</dd>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, QString> entries; // term -> description
    auto it = item.globalMatch(page);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        entries.insert(match.captured(1), match.captured(2));
    }
    QVERIFY(entries.size() >= 2);
    const auto entryFor = [&entries](const QString &name) {
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            if (entry.key() == name || entry.key().startsWith(name + QLatin1Char(' ')))
                return entry.key();
        }
        return QString();
    };
    QSet<QString> credited;
    for (const QString &name : std::as_const(wanted)) {
        const QString term = entryFor(name);
        QVERIFY2(!term.isEmpty(), qPrintable(name + QStringLiteral(" is linked or built in but has no credits entry")));
        credited.insert(term);
        const QString text = entries.value(term);
        QVERIFY2(text.contains(QLatin1String("icen")), qPrintable(term + QStringLiteral(": no licence named")));
        QVERIFY2(text.contains(QLatin1String("<a href=\"https://")), qPrintable(term + QStringLiteral(": no link")));
    }
    for (const QString &module : std::as_const(qtModules))
        QVERIFY2(entryFor(QStringLiteral("Qt")).contains(module),
                 qPrintable(QStringLiteral("the Qt entry does not name ") + module));
    // Nothing credited that the program does not hold, but its own artwork.
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        if (!entry.key().startsWith(QLatin1String("Icons")))
            QVERIFY2(credited.contains(entry.key()), qPrintable(entry.key() + QStringLiteral(" is credited but not used")));
    }
}

QTEST_GUILESS_MAIN(tst_Programs)
#include "tst_programs.moc"
