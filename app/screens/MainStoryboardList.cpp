// The initial navigation controller and the exercise list with its cell.

#include "app/screens/MainStoryboardScenes.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"

namespace MainStoryboardScenes {

void registerListScenes(UIStoryboard& storyboard)
{
}

}  // namespace MainStoryboardScenes
