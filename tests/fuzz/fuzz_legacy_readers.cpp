// Fuzz harness of the legacy side-file readers: every input is read as a
// raw scan file, a raw-data XML export, a results text and a standards
// export, and the standards and unknowns are taken from what was read.
// Built with clang as a libFuzzer target, and with any compiler as a
// replay of the committed seeds (QUORIN_FUZZ_REPLAY).
#include "FuzzSupport.h"

#include "PBCFile.h"
#include "TXTResFile.h"
#include "Utils.h"
#include "XMLFile.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool feed(const QByteArray &bytes)
{
    Utils utils;
    QList<unsigned char> raw(bytes.begin(), bytes.end());
    PBCFile pbc;
    if (utils.ParsePbcFile(raw, pbc) && pbc.getSampleBins().size() > bytes.size() / 4)
        return false;

    // The path readers open the file themselves.
    const QString path = QDir(Fuzz::environment().folder()).filePath(QStringLiteral("input"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();

    XMLFile xml;
    if (utils.ParseXmlFile(path, &xml) && xml.m_sampleBins.size() > bytes.size())
        return false;

    QList<double> des;
    QList<double> eps;
    QList<double> concentrations;
    QList<unsigned char> replicates;
    TXTResFile results;
    if (utils.ParseTxtFile(path, results)) {
        results.getStdExpDEEPConc(QStringLiteral("Standard"), des, eps, concentrations, replicates);
        results.getUnkwnExpDEEPs(QStringLiteral("Unknown"), des, eps);
    }
    TXTResFile standards;
    if (utils.ParseVordaneCSV(path, standards))
        standards.getVordaneStdDEEPConc(des, eps, concentrations, replicates);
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

// One small file of each kind, and one of the inputs that once took the
// XML reader seconds: elements nested 40,000 deep (the 100,000-deep case
// is in tests/legacyreaders).
QMap<QString, QByteArray> seeds()
{
    QMap<QString, QByteArray> seeds;
    seeds.insert(QStringLiteral("scan.pbc"), QByteArray::fromHex("0001FFEB 00100000 00200000 7FFF0000 0000"));
    seeds.insert(QStringLiteral("scan.xml"),
                 "<Scan><DataEvaluationInput><MeasurementParameters Temperature=\"21.5\" AttenuationFactor=\"3\"/>"
                 "</DataEvaluationInput><RawData><EncodedRawData>AQACAAMABAA=</EncodedRawData></RawData></Scan>\n");
    seeds.insert(QStringLiteral("results.txt"),
                 "Instrument 2.1\n"
                 "Run ID\tExpt. Type\tSample Amount\tDEp: Detected Events\tEPp: Event Photons\tTP: Total Photons\tNote\n"
                 "1\tStandard\t100\t10\t100\t5\tn\n"
                 "2\tStandard\t100\t12\t110\t5\tn\n"
                 "3\tStandard\t10\t3\t40\t5\tn\n"
                 "4\tUnknown\t0\t7\t70\t5\tn\n");
    seeds.insert(QStringLiteral("standards.csv"),
                 "Run,2024\nStandards,\nPlate,Well,Expected Conc,Response,Exclude\n"
                 "P1,A1,100,2000,false\nP1,A2,100,2100,FALSE\nP1,A3,10,300,true\nP1,A4,10,,false\nP2,A1,1,1,false\n");
    // Numbers at the ends of what a double holds, and past them.
    seeds.insert(QStringLiteral("results_extreme.txt"),
                 "Instrument 2.1\n"
                 "Run ID\tExpt. Type\tSample Amount\tDEp: Detected Events\tEPp: Event Photons\tTP: Total Photons\tNote\n"
                 "1\tStandard\t1.7976931348623157e308\t1e308\t4.9406564584124654e-324\t5\tn\n"
                 "2\tStandard\t1e308\t1.7976931348623157e308\t1e-320\t5\tn\n"
                 "3\tStandard\t4.9406564584124654e-324\t3\t1e309\t5\tn\n"
                 "4\tUnknown\t-1.7976931348623157e308\t7\t70\t5\tn\n");
    seeds.insert(QStringLiteral("standards_extreme.csv"),
                 "Run,2024\nStandards,\nPlate,Well,Expected Conc,Response,Exclude\n"
                 "P1,A1,1.7976931348623157e308,1e308,false\nP1,A2,1e308,1.7976931348623157e308,false\n"
                 "P1,A3,4.9406564584124654e-324,1e-320,false\nP1,A4,1e309,-1.7976931348623157e308,false\n");
    const QByteArray scan = "<Scan><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>";
    seeds.insert(QStringLiteral("damaged_nested_40000.xml"),
                 QByteArray("<a>").repeated(40000) + scan + QByteArray("</a>").repeated(40000));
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
    // Every reader writes its notes to standard output: keep libFuzzer's
    // own lines readable.
    std::fflush(stdout);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

#endif
