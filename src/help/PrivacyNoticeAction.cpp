/*
 * Asks the current application delegate, if any, to show the privacy notice.
 */
#include "help/PrivacyNoticeAction.h"

#include "app/AppDelegate.h"

namespace bc::help {

void reviewPrivacyNotice()
{
    if (AppDelegate* delegate = AppDelegate::current())
        delegate->showPrivacyNotice();
}

} // namespace bc::help
