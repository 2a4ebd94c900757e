// Hands the enabled schedules to the system's scheduler: one systemd user
// timer each where a user manager runs, else one line each in the user's
// crontab, between marker lines that keep every other line as it was. The
// entry runs the installed engine host with the words "schedule due ID";
// the schedule's crawl words stay in the data folder, so nothing secret is
// ever in an argument or the environment of the entry.
//
// Settings: ZELTO_SYSTEMCTL and ZELTO_CRONTAB name the programs (default
// systemctl and crontab on the search path), ZELTO_SCHEDULER "systemd" or
// "cron" forces one of them; the unit folder follows XDG_CONFIG_HOME.
#pragma once

#include <filesystem>

#include "core/json.h"

namespace zelto::bridge::schedule {

// Writes the entries of the enabled schedules and removes those of the
// others. Gives {"via", "installed", "skipped", "error"}: installed is true
// when every enabled schedule has its entry, skipped when none is enabled.
Json install(const Json& schedules, long long now);

// The systemd unit folder the timers are written to.
std::filesystem::path unit_folder();

}  // namespace zelto::bridge::schedule
