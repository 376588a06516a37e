#pragma once

#include "import/accessreader.h"

#include <QApplication>
#include <QTest>

// main() of a test program that imports in-process: the import reads the
// Access file through a copy of the running program, which here is the test.
#define VELMORA_TEST_MAIN_READING_ACCESS(TestObject)                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (const std::optional<int> status = playAccessReader(argc, argv))                       \
            return *status;                                                                        \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
