#include "CTestXmlFileReader.h"

#include "InputFile.h"
#include "ResultsFactory.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

CTestXmlFileReader::CTestXmlFileReader(QFile &file)
    : m_file(file)
{
}

CTestXmlFileReader::~CTestXmlFileReader() = default;

QXmlStreamReader *CTestXmlFileReader::createReader() const
{
    QByteArray document;
    const QString name = m_file.fileName();
    // Opened as every input is: only a regular file, and a pipe does not
    // hold the open.
    const InputFile::Result opened =
        m_file.isOpen() ? InputFile::Result::alreadyOpen() : InputFile::open(m_file);
    if (!opened.isRead()) {
        setSourceError(QStringLiteral("Cannot open \"%1\": %2").arg(name, opened.reason));
    } else {
        // One byte past the bound is enough to refuse.
        document = m_file.read(ResultsFactory::MAX_INPUT_FILE_SIZE + 1);
        if (document.size() > ResultsFactory::MAX_INPUT_FILE_SIZE) {
            setSourceError(QStringLiteral("Cannot read \"%1\": it has more than %2 bytes")
                               .arg(name)
                               .arg(ResultsFactory::MAX_INPUT_FILE_SIZE));
            document.clear();
        }
    }
    if (!validate(document))
        return nullptr;
    return new QXmlStreamReader(document);
}
