// Runs every test class of the desktop front end in one QApplication.
#include <QApplication>
#include <QTest>

#include "qt/tests/TestClasses.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (auto& run : pellmar::qt::test::TestClasses()) failed += run(argc, argv);
    return failed ? 1 : 0;
}
