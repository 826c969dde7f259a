#include "FuzzSupport.h"

#include "CInstrumentConfigurationFile.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

// Outside any namespace, as the resource macro requires.
static void initResources()
{
    Q_INIT_RESOURCE(displayrules);
}

namespace Fuzz {

namespace {
// Never destroyed under libFuzzer, which ends the process itself; the
// replay destroys both before main returns, while argc still lives.
QCoreApplication *s_application = nullptr;
std::unique_ptr<Environment> s_environment;
} // namespace

Environment::Environment()
{
    m_configPath = TestSupport::signedConfigCopy(QStringLiteral(TEST_DATA_DIR "/curvefitting/alg_config.json"), m_dir,
                                                 QString(), &m_error);
    m_instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    m_instrumentSettings->setAlgorithmConfigFileLocation(m_configPath);
    m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
}

Environment::~Environment() = default;

bool Environment::isValid() const
{
    return m_sandbox.isValid() && !m_configPath.isEmpty();
}

QString Environment::error() const
{
    return m_error;
}

QSharedPointer<CTest> Environment::makeTest(bool isTemplate) const
{
    return QSharedPointer<CTest>::create(QSharedPointer<TestSupport::FakeSecurityPolicy>::create(),
                                         m_instrumentSettings, m_userSettings, isTemplate);
}

bool setUp(int *argc, char **argv)
{
    s_application = new QCoreApplication(*argc, argv);
    initResources();
    // The managers' debug lines and the readers' notes would drown everything else.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    s_environment = std::make_unique<Environment>();
    if (!s_environment->isValid()) {
        std::fprintf(stderr, "fuzz harness: %s\n", qPrintable(s_environment->error()));
        return false;
    }
    return true;
}

Environment &environment()
{
    return *s_environment;
}

void tearDown()
{
    s_environment.reset();
    delete s_application;
    s_application = nullptr;
}

int replayMain(int argc, char **argv, const QString &corpus, const Feed &feed, const Seeds &seeds)
{
    if (!setUp(&argc, argv))
        return 2;
    QStringList paths = QCoreApplication::arguments().mid(1);
    if (paths.size() == 2 && paths.first() == QLatin1String("--write-seeds")) {
        // Items record who created them: keep the seeds independent of who ran this.
        qputenv("USERNAME", "fuzz");
        bool written = true;
        const QMap<QString, QByteArray> all = seeds();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QFile file(QDir(paths.at(1)).filePath(it.key()));
            written = written && file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size();
        }
        tearDown();
        return written ? 0 : 1;
    }
    if (paths.isEmpty()) {
        const QDir folder(corpus);
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            paths << folder.filePath(name);
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "fuzz replay: no seeds in %s\n", qPrintable(corpus));
        return 2;
    }
    int failures = 0;
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        if (!feed(file.readAll())) {
            std::fprintf(stderr, "fuzz replay: fault on %s\n", qPrintable(path));
            ++failures;
        }
    }
    std::printf("fuzz replay: %lld seeds, %d failures\n", qlonglong(paths.size()), failures);
    tearDown();
    return failures == 0 ? 0 : 1;
}

} // namespace Fuzz
