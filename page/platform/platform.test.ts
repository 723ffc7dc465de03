import { installBridge, removeBridge } from "../test/fakeBridge";
import { isNativeHost } from "./bridge";
import { MemoryPlatform } from "./memory";
import { NativePlatform } from "./native";
import { getPlatform, initPlatform, resetPlatform } from "./platform";

afterEach(() => {
  removeBridge();
  resetPlatform();
});

test("getPlatform fails before the platform is set up", () => {
  expect(() => getPlatform()).toThrow("Platform not initialized");
});

test("the host's backend inside the host, the in-memory one in a browser", () => {
  expect(isNativeHost()).toBe(false);
  expect(initPlatform()).toBeInstanceOf(MemoryPlatform);
  installBridge({});
  expect(isNativeHost()).toBe(true);
  expect(initPlatform()).toBeInstanceOf(NativePlatform);
  expect(getPlatform()).toBeInstanceOf(NativePlatform);
});
