#include "ui/ShellRequests.h"

namespace bc {

ShellRequests& ShellRequests::shared()
{
    // Lives as long as the process: shells come and go (tests), their connections with them.
    static ShellRequests* requests = new ShellRequests;
    return *requests;
}

} // namespace bc
