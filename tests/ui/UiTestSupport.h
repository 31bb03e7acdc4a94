#pragma once

#include "TestSupport.h"

#include <QString>

#include <functional>
#include <memory>

class RunServices;

// A home folder with the run's services and a real SQLite store in it, the
// settings read as at start-up.
class StoreHomeTest : public HomeFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    RunServices& run() { return *m_run; }

private:
    std::unique_ptr<RunServices> m_run;
};

// Runs events until `done` or `ms` have passed; true when `done`.
bool waitFor(const std::function<bool()>& done, int ms = 5000);
