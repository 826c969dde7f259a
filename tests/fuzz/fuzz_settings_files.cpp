// Fuzz harness of the settings files: the same bytes stand as the per-user
// and the machine-wide INI file, which the two settings objects read. Values
// stored as "@Variant(...)" are decoded by Qt's data stream, the flag rules
// and column states by their own stream readers. Whatever the bytes, every
// flag rule read is one of the six comparisons (a damaged record is left
// out, never read as a live rule), every column state's sort order is
// ascending or descending, and the rules read write and read back the same.
// Built with clang as a libFuzzer target, and with any compiler as a replay
// of the committed seeds (QUORIN_FUZZ_REPLAY).
#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "ColumnSetting.h"
#include "FlagDataRule.h"
#include "FuzzSupport.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Rules = QMap<QString, QList<FlagDataRule>>;

// QSettings keeps parsed files per process and parses again only when a
// file's size or time changed: each input gets a time of its own.
bool writeSettingsFile(QSettings::Scope scope, const QByteArray &bytes)
{
    static qint64 s_stamp = 1000000000;
    const QString path = Fuzz::environment().sandbox().filePath(scope);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const timespec times[2] = {{++s_stamp, 0}, {s_stamp, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameRules(const QList<FlagDataRule> &a, const QList<FlagDataRule> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const FlagDataRule &x = a.at(i);
        const FlagDataRule &y = b.at(i);
        if (x.columnLabel() != y.columnLabel() || x.comparisonType() != y.comparisonType()
            || !sameNumber(x.targetVal(), y.targetVal()) || x.isActive() != y.isActive())
            return false;
    }
    return true;
}

bool rulesAreRules(const Rules &rules)
{
    for (const QList<FlagDataRule> &list : rules) {
        for (const FlagDataRule &rule : list) {
            if (!rule.isValid() || rule.comparisonType() < FlagDataRule::LessThan
                || rule.comparisonType() > FlagDataRule::NotEqual || rule.comparisonName().isEmpty())
                return false;
        }
    }
    return true;
}

// Every column state the file holds, wherever it stands.
bool columnsAreColumns(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    for (const QString &key : keys) {
        const QVariant value = file.value(key);
        if (value.metaType() != QMetaType::fromType<ColumnSetting>())
            continue;
        const Qt::SortOrder order = value.value<ColumnSetting>().sortOrder();
        if (order != Qt::AscendingOrder && order != Qt::DescendingOrder)
            return false;
    }
    return true;
}

// False when the readers broke a rule above.
bool feed(const QByteArray &bytes)
{
    if (!writeSettingsFile(QSettings::UserScope, bytes) || !writeSettingsFile(QSettings::SystemScope, bytes))
        return false;
    {
        CInstrumentConfigurationFile instrument(nullptr);
        instrument.readSettings();
    }
    Rules rules;
    {
        CUserConfigurationFile user;
        user.readSettings();
        rules = user.autoFlagRules();
        if (!rulesAreRules(rules) || !columnsAreColumns(user.getFileName()))
            return false;
        user.writeSettings(QString());
    }
    // Every source read comes back with its rules. (A damaged section name
    // that Qt's INI layer writes back in another form may add a source
    // of its own; no rule is made up for it.)
    CUserConfigurationFile again;
    again.readSettings();
    const Rules reread = again.autoFlagRules();
    if (!rulesAreRules(reread))
        return false;
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        if (!reread.contains(it.key()) || !sameRules(it.value(), reread.value(it.key())))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

namespace {

// The settings files as the program writes them, and damaged copies.
QMap<QString, QByteArray> seeds()
{
    TestSupport::SettingsSandbox &sandbox = Fuzz::environment().sandbox();
    QMap<QString, QByteArray> seeds;
    QFile::remove(sandbox.filePath(QSettings::UserScope));
    QFile::remove(sandbox.filePath(QSettings::SystemScope));
    {
        CInstrumentConfigurationFile instrument(nullptr);
        instrument.readSettings();
        instrument.writeSettings(QString());
    }
    // The defaults name folders of the machine that wrote them.
    QByteArray instrument = TestSupport::fileBytes(sandbox.filePath(QSettings::SystemScope));
    instrument.replace(QFile::encodeName(QDir::currentPath()), "/opt/quorin");
    seeds.insert(QStringLiteral("instrument_defaults.ini"), instrument);
    {
        CUserConfigurationFile user;
        user.readSettings();
        user.writeSettings(QString());
    }
    seeds.insert(QStringLiteral("user_defaults.ini"),
                 TestSupport::fileBytes(sandbox.filePath(QSettings::UserScope)));
    {
        CUserConfigurationFile user;
        user.readSettings();
        Rules rules = user.autoFlagRules();
        rules[QStringLiteral("Luminex")] = {
            FlagDataRule(QStringLiteral("Result CV"), FlagDataRule::NotEqual, 1e-7, false),
            FlagDataRule(QStringLiteral("Avg Ph/RE"), FlagDataRule::GreaterThanOrEqual, -12.5),
            // A comparison none of the six, as a damaged file may hold one.
            FlagDataRule(QStringLiteral("Count"), static_cast<FlagDataRule::CompareType>(7), 35)};
        rules[QStringLiteral("Generic")] = {};
        user.setAutoFlagRules(rules);
        ColumnSetting sorted;
        sorted.setVisualIndex(3);
        sorted.setHasSortIndicator(true);
        sorted.setSortOrder(Qt::DescendingOrder);
        user.saveHeaderState(QStringLiteral("Results/Single"), {{QStringLiteral("Well %"), sorted},
                                                                {QStringLiteral("Result"), ColumnSetting()}});
        user.writeSettings(QString());
    }
    const QByteArray edited = TestSupport::fileBytes(sandbox.filePath(QSettings::UserScope));
    seeds.insert(QStringLiteral("user_rules_and_columns.ini"), edited);
    // A rule record cut short, and one naming another stored type.
    const qsizetype variant = edited.indexOf("@Variant(", edited.indexOf("Luminex"));
    if (variant >= 0) {
        QByteArray cut = edited;
        cut.remove(variant + 40, 12);
        seeds.insert(QStringLiteral("damaged_cut_rule.ini"), cut);
        QByteArray renamed = edited;
        renamed.replace("FlagDataRule", "ColumnSettin");
        seeds.insert(QStringLiteral("damaged_rule_type_name.ini"), renamed);
    }
    seeds.insert(QStringLiteral("not_ini.ini"), QByteArray("\x00\xff[[[=\n@Variant(\x00\x00\x00\x7f", 20));
    seeds.insert(QStringLiteral("empty.ini"), QByteArray());
    // Numbers at the ends of what a double holds, and past them, where the
    // defaults hold numbers; a flag rule's limit at the largest double.
    QByteArray extreme = TestSupport::fileBytes(sandbox.filePath(QSettings::UserScope));
    extreme.replace("DecimalPlaces=3", "DecimalPlaces=1.7976931348623157e308");
    extreme.replace("DefaultLLoQCVLimit=20", "DefaultLLoQCVLimit=1.7976931348623157e308");
    extreme.replace("DefaultLLoQRecoveryBias=20", "DefaultLLoQRecoveryBias=4.9406564584124654e-324");
    extreme.replace("LoDCoeff=2.5", "LoDCoeff=1e308");
    extreme.replace("MDDCoeff=2.5", "MDDCoeff=1e309");
    extreme.replace("PercentDecimalPlaces=1", "PercentDecimalPlaces=-1.7976931348623157e308");
    extreme.replace(QByteArrayLiteral("@A\\x80\\0\\0\\0\\0\\0\\x1"),
                    QByteArrayLiteral("\\x7f\\xef\\xff\\xff\\xff\\xff\\xff\\xff\\x1"));
    seeds.insert(QStringLiteral("extreme_numbers.ini"), extreme);
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    return Fuzz::replayMain(argc, argv, BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed, seeds);
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!Fuzz::setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
