#pragma once

// A command that can be refused before it runs: CTest::doCommand deletes a
// command whose isValid() is false instead of pushing it.
class Fallible
{
public:
    virtual ~Fallible() = default;

    virtual bool isValid() const = 0;
};
