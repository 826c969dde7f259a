#pragma once

// Fuzz harness of the spreadsheet readers: bytes go to loadRaw, then every
// cell of every sheet is read and every number unpacked as a date. The
// including file names the book's format (XL_FUZZ_MAKE_BOOK). Built with clang
// as a libFuzzer target, and with any compiler as a replay of the committed
// seeds (QUORIN_FUZZ_REPLAY).
#include "FuzzReplay.h"
#include "XlBook.h"
#include "BuildPaths.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

namespace {

// Reading every cell of a sheet at the grid's limits would take minutes: a
// fuzz input that claims such a sheet is only read around its corners.
constexpr qint64 MAX_CELLS_READ = 200000;

void readEverything(const QByteArray &bytes)
{
    xl::Book *book = XL_FUZZ_MAKE_BOOK();
    if (book->loadRaw(bytes.constData(), unsigned(bytes.size()))) {
        for (int s = 0; s < book->sheetCount(); ++s) {
            const xl::Sheet *sheet = book->getSheet(s);
            qint64 cells = 0;
            for (int row = sheet->firstRow(); row < sheet->lastRow() && cells < MAX_CELLS_READ; ++row) {
                for (int col = 0; col < sheet->lastCol() && cells < MAX_CELLS_READ; ++col, ++cells) {
                    (void)sheet->readStr(row, col).size();
                    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
                    book->dateUnpack(sheet->readNum(row, col), &year, &month, &day, &hour, &minute, &second, &msec);
                }
            }
            (void)sheet->name().size();
        }
    }
    book->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readEverything(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

// Feeds every seed of the corpus folder (or each file named) once.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString corpus = BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER));
    return FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus,
                           [](const QByteArray &bytes) {
                               readEverything(bytes);
                               return true;
                           });
}

#endif
