export { useUpdateChecks } from "./useUpdateChecks";
export { UpdateChip } from "./UpdateChip";
export { UpdatesTab } from "./UpdatesTab";
