// A list of the test classes, so one program runs them all.
#pragma once

#include <QTest>
#include <functional>
#include <vector>

namespace pellmar::qt::test {

using TRun = std::function<int(int, char**)>;

inline std::vector<TRun>& TestClasses() {
    static std::vector<TRun> classes;
    return classes;
}

template <class T>
bool Register() {
    TestClasses().push_back([](int argc, char** argv) {
        T tests;
        return QTest::qExec(&tests, argc, argv);
    });
    return true;
}

}  // namespace pellmar::qt::test
