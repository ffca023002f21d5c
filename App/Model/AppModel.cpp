#include "App/Model/AppModel.hpp"

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

AppModel::AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access)
    : currentDayKey_(LocalDay::dayKey(clock->now(), Calendar::current())),
      databasePath_((paths.container() / "morrowlake.sqlite").string()),
      settings_(Settings::defaultSettings()),
      access_(std::move(access)),
      paths_(std::move(paths)),
      servicesEnabled_(servicesEnabled),
      clock_(std::move(clock)) {}

MainTask<void> AppModel::bootstrap() { co_return; }

MainTask<void> AppModel::shutdown() { co_return; }

}  // namespace morrowlake
