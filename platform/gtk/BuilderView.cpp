/*
 * Builds a view tree from a GtkBuilder interface file and wires each of its signals to an action.
 * The file is read and every signal declaration is collected without connecting any, then the
 * handler names are checked and a widget with the id "view" is required. After that the root and
 * each other widget with an id get a BuilderView, all kept by the root. Only then is each signal
 * connected through a closure that carries its action and a weak pointer to its sender's view; the
 * root finally takes the builder.
 */
#include "platform/gtk/BuilderView.h"

#include <utility>
#include <vector>

namespace pwk::gtk {

namespace {

struct FoundSignal {
  GObject* object;
  InterfaceSignal named;
  bool after;
};

// gtk_builder_connect_signals_full calls this once per signal of the file. It records the signal
// rather than connecting it, with its object's id ("" when the object has none or is not
// buildable) and whether it runs after the default handler.
void collect(GtkBuilder*, GObject* object, const gchar* signal, const gchar* handler, GObject*,
             GConnectFlags flags, gpointer data) {
  const char* id = GTK_IS_BUILDABLE(object) ? gtk_buildable_get_name(GTK_BUILDABLE(object)) : nullptr;
  static_cast<std::vector<FoundSignal>*>(data)->push_back(
      {object, {id ? id : "", signal, handler}, (flags & G_CONNECT_AFTER) != 0});
}

// What a signal runs: the action, whatever the signal's arguments. A signal
// with a result (an event's "handled") gets the default one.
struct Handler {
  InterfaceAction action;
  std::weak_ptr<View> sender;
};

// The signal's arguments and return slot are ignored. The sender is locked on each emission, so
// once its view is gone the action gets null.
void marshal(GClosure* closure, GValue*, guint, const GValue*, gpointer, gpointer) {
  auto* handler = static_cast<Handler*>(closure->data);
  handler->action(handler->sender.lock());
}

}  // namespace

InterfaceFileView makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                            const InterfaceActions& actions) {
  InterfaceFileView made;
  const std::string file = name + ".ui";
  const auto path = bundle.pathForResource(name, "ui");
  if (!path) {
    made.error = file + ": not in the bundle";
    return made;
  }
  GObjectPtr<GtkBuilder> builder(gtk_builder_new());
  GError* error = nullptr;
  if (!gtk_builder_add_from_file(builder.get(), path->c_str(), &error)) {
    made.error = file + ": cannot be read: " + error->message;
    g_error_free(error);
    return made;
  }

  // Every signal first, so that nothing is connected when one is unknown.
  std::vector<FoundSignal> found;
  gtk_builder_connect_signals_full(builder.get(), collect, &found);
  std::vector<InterfaceSignal> named;
  for (const auto& f : found) named.push_back(f.named);
  made.error = unknownHandlers(file, named, actions);
  if (!made.error.empty()) return made;
  GObject* rootObject = gtk_builder_get_object(builder.get(), "view");
  if (!rootObject || !GTK_IS_WIDGET(rootObject)) {
    made.error = file + ": no widget with the id \"view\"";
    return made;
  }

  auto root = std::make_shared<BuilderView>(GTK_WIDGET(rootObject));
  made.objects["view"] = root;
  // The builder owns the objects in this list, so only the list itself is freed below.
  GSList* objects = gtk_builder_get_objects(builder.get());
  for (GSList* o = objects; o; o = o->next) {
    // Non-widgets and widgets without an id get no view, so a signal on them runs with a null
    // sender.
    if (!GTK_IS_WIDGET(o->data) || o->data == rootObject) continue;
    const char* id = gtk_buildable_get_name(GTK_BUILDABLE(o->data));
    if (!id || !*id) continue;
    auto part = std::make_shared<BuilderView>(GTK_WIDGET(o->data));
    root->parts_.push_back(part);
    made.objects[id] = part;
  }
  g_slist_free(objects);

  for (const auto& f : found) {
    std::shared_ptr<View> sender;
    if (auto it = made.objects.find(f.named.objectId); it != made.objects.end()) sender = it->second;
    // The closure owns the Handler: its finalize notifier deletes it when the closure goes, that
    // is, when the signal is disconnected or its object finalized.
    GClosure* closure =
        g_closure_new_simple(sizeof(GClosure), new Handler{actions.at(f.named.handler), sender});
    g_closure_add_finalize_notifier(closure, closure->data,
                                    [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); });
    g_closure_set_marshal(closure, marshal);
    // f.after carries G_CONNECT_AFTER from the file, so handlers marked "after" still run after
    // the default one.
    g_signal_connect_closure(f.object, f.named.signal.c_str(), closure, f.after);
  }
  root->builder_ = std::move(builder);
  made.view = root;
  return made;
}

}  // namespace pwk::gtk
