#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Runs the test function under way (and its data row) again in a child process of this
// test program whose address space is limited, so that a test sees what an operation
// does when memory runs out, without putting the test program itself at risk.
//
//     if (!memory_limit::in_child()) {
//         ... prepare files ...
//         const memory_limit::ChildRun run = memory_limit::run_in_child({{"NAME", value}});
//         QVERIFY2(run.passed, qPrintable(run.output));
//         return;
//     }
//     memory_limit::apply(32 << 20);
//     ... the operation and its checks ...
namespace memory_limit {

// Whether this process is such a child.
bool in_child();

struct ChildRun
{
    bool passed = false; // ended normally with every check passing
    QString output;      // what it printed, for the failure message
};
ChildRun run_in_child(const QList<QPair<QByteArray, QByteArray>> &environment = {});

// In the child: from now on the process may map `margin_bytes` more than it maps now.
void apply(qint64 margin_bytes);
// Ends that limit again.
void lift();

} // namespace memory_limit
