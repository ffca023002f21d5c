#include "App/Model/AppModel.hpp"

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

AppModel::AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access)
    : AppModel(std::move(paths), std::move(clock), servicesEnabled, std::move(access), StartupServices::live()) {}

AppModel::AppModel(AppPaths paths, std::shared_ptr<Clock> clock, bool servicesEnabled, std::shared_ptr<AccessBox> access,
                   StartupServices services)
    : currentDayKey_(LocalDay::dayKey(clock->now(), Calendar::current())),
      databasePath_((paths.container() / "morrowlake.sqlite").string()),
      settings_(Settings::defaultSettings()),
      access_(std::move(access)),
      paths_(std::move(paths)),
      servicesEnabled_(servicesEnabled),
      clock_(std::move(clock)),
      services_(std::move(services)) {}

}  // namespace morrowlake
