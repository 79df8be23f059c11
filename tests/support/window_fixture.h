#pragma once

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "main/for_bds.h"
#include "support/fake_host.h"
#include "support/program_folder.h"

// A window over a program folder that holds the given fixture as its
// catalogue, with a fake host; `captions` holds every caption set after
// construction.
class WindowFixture
{
public:
    explicit WindowFixture(const QString &fixture = {});

    fixtures::ProgramFolder folder;
    FakeHost host;
    std::unique_ptr<tolvex::ForBds> window;
    QStringList &captions = host.captions;

    // Load, show and run the start-up sequence; events are served afterwards
    // so the Resize events of the working size have run.
    void startUp();
    void activateAgain();
    // Cache rows 1..Rows-1 as lists of twelve texts.
    std::vector<QStringList> cacheRows() const;
};
