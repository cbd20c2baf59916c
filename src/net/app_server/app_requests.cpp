#include "net/app_server/app_requests.h"

#include <array>

namespace net {

std::span<const AppRequestEntry> app_request_table() {
  static constexpr std::array kTable = {
      AppRequestEntry{"GetVersion", app_get_version},
      AppRequestEntry{"SetStayInformed", app_set_stay_informed},
      AppRequestEntry{"Pong", app_pong},
      AppRequestEntry{"Close", app_close},
      AppRequestEntry{"GetTwitchList", app_get_twitch_list},
      AppRequestEntry{"GetDeckList", app_get_deck_list},
      AppRequestEntry{"GetDisabledDecks", app_get_disabled_decks},
      AppRequestEntry{"PubSubMessage", app_pubsub_message},
      AppRequestEntry{"GetDeck", app_get_deck},
      AppRequestEntry{"GetImage", app_get_image},
      AppRequestEntry{"GetSum", app_get_sum},
      AppRequestEntry{"ModifyButton", app_modify_button},
      AppRequestEntry{"GetModifications", app_get_modifications},
      AppRequestEntry{"GetOngoingButtons", app_get_ongoing_buttons},
      AppRequestEntry{"SendTestTrigger", app_send_test_trigger},
      AppRequestEntry{"SendTrigger", app_send_trigger},
      AppRequestEntry{"TriggerButton", app_trigger_button},
      AppRequestEntry{"ReleaseButton", app_release_button},
      AppRequestEntry{"PopupMessage", app_popup_message},
      AppRequestEntry{"AlertMessage", app_alert_message},
      AppRequestEntry{"NotificationMessage", app_notification_message},
      AppRequestEntry{"SendExtensionCommands", app_send_extension_commands},
      AppRequestEntry{"ExtensionTrigger", app_extension_trigger},
      AppRequestEntry{"GetVariable", app_get_variable},
      AppRequestEntry{"SetVariable", app_set_variable},
      AppRequestEntry{"DeleteVariable", app_delete_variable},
      AppRequestEntry{"InsertArrayValue", app_insert_array_value},
      AppRequestEntry{"DeleteArraySlot", app_delete_array_slot},
  };
  return kTable;
}

}  // namespace net
