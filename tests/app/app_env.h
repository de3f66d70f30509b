// What the test entry point of the desktop program sets up for every test.
#pragma once

#include "messages.h"

#include <QString>

namespace fmx::test {

extern TRecordingMessageSink gSink; // every box of the run
extern int gStartLanguage;          // the language start-up chose (LANG:1043)
extern QString gDataDir;

// Run instead of the tests when FMX_TEST_CHILD_PROJECT names a project file, or FMX_TEST_CHILD_HOLD
// a file to hold open (test_file_safety.cpp).
int editAndWaitToBeKilled(const QString& projectFile);
int holdAndWaitToBeKilled(const QString& file);

} // namespace fmx::test
