#pragma once

// A command that can be refused before it runs: the document's doors
// (CTest::doCommand, CTestDataManager::doCommand) delete a command whose
// isValid() is false instead of pushing it.
class Fallible
{
public:
    virtual ~Fallible() = default;

    virtual bool isValid() const = 0;
};
