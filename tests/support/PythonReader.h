#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace TestSupport {

// Asks the test program's one Python reader (read_back.py beside this file)
// for a reading: the request is one of the objects read_back.py lists, the
// result its answer's "result". The reader starts on the first request and
// serves every later one, so a program pays Python's start once; it ends
// with the application (or the program). False, with the reader's message,
// when the read failed, the reader died or gave no answer in time (a dead
// reader is started afresh on the next request).
bool askPythonReader(const QJsonObject &request, QJsonValue *result, QString *error);

} // namespace TestSupport
