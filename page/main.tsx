import { startBoot } from "./workspace/lifecycle";

// The boot's host calls go out first; react-dom and the screens, most of the script, are fetched and parsed
// while the host answers them.
void startBoot();
void import("./mount").then(({ mount }) => mount(document.getElementById("root")!));
