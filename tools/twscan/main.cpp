// twscan: acquires pages from a TWAIN data source into image files.
#include <cstdio>
#include <new>

#include "acquire.h"
#include "capability_text.h"
#include "dialog_session.h"
#include "options.h"
#include "twain_client.h"

// Prints the identity as the source filled it in when it was opened; every text field is a fixed
// char array printed with %s.
static void PrintIdentity(const TW_IDENTITY& id)
{
    std::printf("Source: %s / %s / %s\n", id.Manufacturer, id.ProductFamily, id.ProductName);
    std::printf("Version: %u.%u \"%s\", protocol %u.%u, groups 0x%x\n", id.Version.MajorNum, id.Version.MinorNum,
                id.Version.Info, id.ProtocolMajor, id.ProtocolMinor, static_cast<unsigned>(id.SupportedGroups));
}

static int Run(int argc, char** argv)
{
    ScanOptions options;
    int exitCode = 0;
    // False covers both --help, which leaves exitCode at 0, and a usage error, which sets 2;
    // either way the program stops here without loading anything.
    if (!ParseOptions(argc, argv, options, exitCode))
        return exitCode;

    TwainClient client;
    if (!client.Start(options.dsPath, options.dsmName)) {
        std::fprintf(stderr, "twscan: %s\n", client.LastError().c_str());
        return 1;
    }
    // --list is handled before any source is opened and lists whatever Start connected to; in
    // direct mode that is only the one loaded .ds.
    if (options.listOnly) {
        for (const TW_IDENTITY& id : client.ListSources())
            std::printf("%s (%s, %s)\n", id.ProductName, id.Manufacturer, id.ProductFamily);
        return 0;
    }
    if (!client.OpenSource(options.sourceName)) {
        std::fprintf(stderr, "twscan: %s\n", client.LastError().c_str());
        return 1;
    }
    PrintIdentity(client.Source());
    // --info stops after describing the capabilities, so no setting is negotiated and no page is
    // transferred.
    if (options.infoOnly) {
        std::vector<TW_UINT16> caps = SupportedCapabilities(client);
        std::printf("Capabilities (%u):\n", static_cast<unsigned>(caps.size()));
        for (TW_UINT16 cap : caps)
            std::printf("  %s\n", DescribeCapability(client, cap).c_str());
        return 0;
    }
    if (!NegotiateSettings(client, options))
        return 1;
    // On every return the client's destructor disables and closes the source, closes the manager
    // and unloads the library.
    return options.showUi ? AcquireWithDialog(client, options) : AcquirePages(client, options);
}

int main(int argc, char** argv)
{
    // Only allocation failures are turned into a message and exit code 1; any other exception is
    // not caught here.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "twscan: out of memory\n");
        return 1;
    }
}
